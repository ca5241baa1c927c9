# Builds the Debian package into a fresh folder as README says and runs lintian on it. Every tag
# lintian gives is printed, pedantic ones included; the check fails on an error tag, except those
# that only a real maintainer's mail address would clear.
# Run as: cmake -DBUILD_DIR=... -DSTAGE=... -DCPACK=... -DLINTIAN=... -P package_check.cmake
cmake_minimum_required(VERSION 3.25)
set(maintainer_address_tags bogus-mail-host bogus-mail-host-in-debian-changelog)

file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND "${CPACK}" -G DEB --config "${BUILD_DIR}/CPackConfig.cmake" -B "${STAGE}"
                WORKING_DIRECTORY "${BUILD_DIR}"
                RESULT_VARIABLE result OUTPUT_VARIABLE cpack_output ERROR_VARIABLE cpack_output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${result}\n${cpack_output}")
endif()
file(GLOB packages "${STAGE}/*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "cpack made ${count} packages, not one: ${packages}")
endif()

execute_process(COMMAND "${LINTIAN}" --pedantic --display-info --display-experimental --tag-display-limit 0
                        --fail-on none ${packages}
                RESULT_VARIABLE result OUTPUT_VARIABLE tags ERROR_VARIABLE lintian_errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "lintian did not run: ${result}\n${lintian_errors}")
endif()
message("lintian on ${packages}:\n${tags}")

# Only the tag names are taken into lists: the rest of a line may hold brackets, which a CMake
# list does not split inside.
string(REGEX MATCHALL "(^|\n)E: [^ \n]+ [a-z0-9-]+" error_lines "${tags}")
set(failing)
foreach(error_line IN LISTS error_lines)
  string(REGEX REPLACE ".* " "" tag "${error_line}")
  if(NOT tag IN_LIST maintainer_address_tags)
    list(APPEND failing ${tag})
  endif()
endforeach()
if(failing)
  message(FATAL_ERROR "lintian reports errors: ${failing}")
endif()
file(REMOVE_RECURSE "${STAGE}")
