# Precompiled headers: the standard library is most of what every file parses
# (about 70,000 of a test file's 130,000 lines). It is precompiled once for all
# libraries and once (with GoogleTest) for all test programs, in small targets
# of their own whose header every other target reuses: building it per target
# cost as much as a tenth of a build. (GCC accepts the shared header because
# the macros the targets define do not appear in it, and each kind of target,
# library -fPIC or program -fPIE, gets its own.)
option(FERLOW_PCH "Precompile the standard headers" ON)
set(FERLOW_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstdint> <cstring> <deque> <filesystem>
  <fstream> <functional> <iostream> <map> <memory> <mutex> <optional> <set>
  <sstream> <stdexcept> <string> <string_view> <thread> <unordered_map> <utility>
  <variant> <vector>)
# ferlow_precompile(TARGET [gtest]): TARGET reuses the shared precompiled
# header for its kind, with GoogleTest's header when `gtest` is given.
function(ferlow_precompile name)
  if(NOT FERLOW_PCH)
    return()
  endif()
  get_target_property(type ${name} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(pch ferlow_pch_program)
    set(stub "int main() { return 0; }\n")
  else()
    set(pch ferlow_pch_library)
    set(stub "")
  endif()
  if(ARGV1 STREQUAL "gtest")
    string(APPEND pch _gtest)
  endif()
  if(NOT TARGET ${pch})
    file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/pch/${pch}.cpp CONTENT "${stub}")
    if(type STREQUAL "EXECUTABLE")
      add_executable(${pch} EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/pch/${pch}.cpp)
    else()
      add_library(${pch} STATIC EXCLUDE_FROM_ALL ${PROJECT_BINARY_DIR}/pch/${pch}.cpp)
    endif()
    set(headers ${FERLOW_PCH_HEADERS})
    if(ARGV1 STREQUAL "gtest")
      list(APPEND headers <gtest/gtest.h>)
      target_link_libraries(${pch} PRIVATE GTest::gtest)
    endif()
    target_precompile_headers(${pch} PRIVATE ${headers})
  endif()
  target_precompile_headers(${name} REUSE_FROM ${pch})
endfunction()

# ferlow_no_unity(FILES...): keep these files (paths relative to the calling
# folder, which must be the one that creates their target) out of the unity
# batches, for a file whose file-local names or `using` declarations clash
# with a neighbour's. Call it in the folder's CMakeLists.txt. The files are
# also remembered (FERLOW_NO_UNITY) for programs built in other folders from
# the same files (tests/tsan).
function(ferlow_no_unity)
  set_source_files_properties(${ARGN} DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  foreach(f ${ARGN})
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set_property(GLOBAL APPEND PROPERTY FERLOW_NO_UNITY ${abs})
  endforeach()
endfunction()

# ferlow_own_sources(OUT [DIR]): every .cpp under DIR (the calling folder by
# default), less the subfolders that have a CMakeLists.txt of their own (a
# family with its own target, such as engine/audio/).
function(ferlow_own_sources out)
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 1)
    set(dir ${ARGV1})
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE own_lists CONFIGURE_DEPENDS ${dir}/*/CMakeLists.txt)
  foreach(list_file ${own_lists})
    get_filename_component(sub ${list_file} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${sub}/")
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

# ferlow_test_program(NAME SOURCES DEPS [ENVIRONMENT]): a GoogleTest binary,
# each of its tests registered with CTest (and run with the environment).
function(ferlow_test_program name srcs deps environment)
  add_executable(${name} ${srcs})
  ferlow_precompile(${name} gtest)
  target_link_libraries(${name} PRIVATE ${deps} ferlow_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  if(environment)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 ENVIRONMENT "${environment}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
  endif()
endfunction()

# ferlow_test_suite(NAME DEPS... [ENVIRONMENT VAR=VALUE...]): the test program
# of the calling test folder's .cpp files.
function(ferlow_test_suite name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "ENVIRONMENT")
  ferlow_own_sources(srcs)
  if(srcs)
    ferlow_test_program(${name} "${srcs}" "${arg_UNPARSED_ARGUMENTS}" "${arg_ENVIRONMENT}")
  endif()
endfunction()
