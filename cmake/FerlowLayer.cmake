# Precompiled headers: the standard library is most of what every file parses
# (about 70,000 of a test file's 130,000 lines), so each target parses it once.
option(FERLOW_PCH "Precompile the standard headers per target" ON)
set(FERLOW_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque> <filesystem>
  <fstream> <functional> <iostream> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility>
  <variant> <vector>)
# ferlow_precompile(TARGET [EXTRA_HEADERS...])
function(ferlow_precompile name)
  if(FERLOW_PCH)
    target_precompile_headers(${name} PRIVATE ${FERLOW_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# ferlow_no_unity(FILES...): keep these files (paths relative to the calling
# folder, which must be the one that creates their target) out of the unity
# batches, for a file whose file-local names or `using` declarations clash
# with a neighbour's. Call it in the folder's CMakeLists.txt after the target.
function(ferlow_no_unity)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# ferlow_own_sources(OUT): every .cpp under the calling folder, less the
# subfolders that have a CMakeLists.txt of their own (a family with its own
# target, such as engine/audio/).
function(ferlow_own_sources out)
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(dir ${list_file} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${dir}/")
  endforeach()
  set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# ferlow_layer(NAME DEPS...): one static library from every .cpp under the
# calling folder (new files need no CMake edit), linking only the given deps.
function(ferlow_layer name)
  ferlow_own_sources(srcs)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    ferlow_precompile(${name})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# ferlow_test_suite(NAME DEPS... [ENVIRONMENT VAR=VALUE...]): one GoogleTest
# binary from the .cpp files of the calling test folder, each test registered
# with CTest (and run with the given environment).
function(ferlow_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  ferlow_own_sources(srcs)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  ferlow_precompile(${name} <gtest/gtest.h>)
  target_link_libraries(${name} PRIVATE ${arg_UNPARSED_ARGUMENTS} ferlow_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(arg_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "${arg_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()
