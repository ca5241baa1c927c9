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
file(REMOVE_RECURSE "${STAGE}")
