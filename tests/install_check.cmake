# Installs the build into a fresh folder and checks that the desktop finds everything it needs,
# and that the licence, the changelog and the manual page are where Debian looks for them.
# Run as: cmake -DBUILD_DIR=... -DSTAGE=... -P install_check.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${STAGE}/usr"
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(expected
  usr/bin/davudor
  usr/libexec/davudor/Davudor
  usr/libexec/davudor/libdavudor-ical.so
  usr/libexec/davudor/libdavudor-sync.so
  usr/share/applications/org.davudor.Davudor.desktop
  usr/share/metainfo/org.davudor.Davudor.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/davudor.svg
  usr/share/doc/davudor/copyright
  usr/share/doc/davudor/changelog.gz
  usr/share/man/man1/davudor.1.gz)
foreach(size 16 22 24 32 48 64 128 256)
  list(APPEND expected usr/share/icons/hicolor/${size}x${size}/apps/davudor.png)
endforeach()
file(GLOB_RECURSE installed RELATIVE "${STAGE}" "${STAGE}/*")
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "Installed:\n  ${installed}\nExpected:\n  ${expected}")
endif()

# The program starts without the network, iCalendar and sound libraries: it loads them when they
# are first needed.
set(program "${STAGE}/usr/libexec/davudor/Davudor")
execute_process(COMMAND readelf -d "${program}" OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "readelf -d ${program} failed")
endif()
foreach(late libQt6Network libical libcanberra)
  if(dynamic MATCHES "NEEDED[^\n]*${late}")
    message(FATAL_ERROR "The program needs ${late} at start:\n${dynamic}")
  endif()
endforeach()

# The libraries use the program's own book and data code: they define none of its functions,
# and each of those they call, the program exports.
# (The sync library calls the iCalendar library's too, which it links.)
execute_process(COMMAND nm -D --defined-only "${program}" OUTPUT_VARIABLE exported)
execute_process(COMMAND nm -D --defined-only "${STAGE}/usr/libexec/davudor/libdavudor-ical.so" OUTPUT_VARIABLE ical)
string(APPEND exported "\n${ical}")
string(REGEX MATCHALL "[^\n]+ [TW] _ZN[^\n]*7davudor[^\n]*" exported "${exported}")
string(REGEX REPLACE "[0-9a-f]+ [TW] " "" exported "${exported}")
foreach(library libdavudor-ical.so libdavudor-sync.so)
  set(path "${STAGE}/usr/libexec/davudor/${library}")
  execute_process(COMMAND nm -D --defined-only -C "${path}" OUTPUT_VARIABLE defined)
  foreach(layer "schedule_store::" "schedule_book::" "read_schedule_line\\(" "replace_file\\(" "decode_date\\(")
    if(defined MATCHES " T davudor::${layer}")
      message(FATAL_ERROR "${library} holds a copy of the program's ${layer}")
    endif()
  endforeach()
  execute_process(COMMAND nm -D --undefined-only "${path}" OUTPUT_VARIABLE needed)
  string(REGEX MATCHALL "_ZN[^\n]*7davudor[^\n]*" needed "${needed}")
  if(NOT needed)
    message(FATAL_ERROR "${library} calls nothing of the program's: is it built with a copy?")
  endif()
  foreach(symbol ${needed})
    string(REGEX REPLACE "@.*" "" symbol "${symbol}")
    list(FIND exported "${symbol}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${library} needs ${symbol}, which the program does not export")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${STAGE}")
