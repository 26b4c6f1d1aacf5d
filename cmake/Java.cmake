# The Java side of the engine's Java bridge.
#  - java/bridge: the bridge's own classes (the native proxy handler, the
#    message entry for platform code), compiled and linked into ferlow_engine
#    as class-file bytes, so the host needs no jar of its own at run time.
#  - java/test-platform: classes that stand for a phone's platform code in
#    tests and benchmarks, packed into a jar; its path reaches them as the
#    compile definition FERLOW_TEST_PLATFORM_JAR.
# Run as a script (cmake -P) with FERLOW_EMBED_CLASSES and FERLOW_EMBED_OUTPUT
# it writes the C++ source holding the class files.

if(CMAKE_SCRIPT_MODE_FILE)
  file(GLOB_RECURSE class_files RELATIVE ${FERLOW_EMBED_CLASSES} ${FERLOW_EMBED_CLASSES}/*.class)
  list(SORT class_files)
  set(arrays "")
  set(table "")
  set(index 0)
  foreach(f IN LISTS class_files)
    file(READ ${FERLOW_EMBED_CLASSES}/${f} hex HEX)
    string(LENGTH "${hex}" hex_length)
    math(EXPR size "${hex_length} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "\\.class$" "" name "${f}")
    string(APPEND arrays "const unsigned char kClass${index}[] = {${bytes}};\n")
    string(APPEND table "    {\"${name}\", kClass${index}, ${size}},\n")
    math(EXPR index "${index} + 1")
  endforeach()
  file(WRITE ${FERLOW_EMBED_OUTPUT}
    "// Generated from java/bridge by cmake/Java.cmake; do not edit.\n"
    "#include \"engine/java/jvm.hpp\"\n\n"
    "namespace engine::jvm {\nnamespace {\n${arrays}}  // namespace\n\n"
    "const EmbeddedClass kEmbeddedClasses[] = {\n${table}    {nullptr, nullptr, 0},\n};\n"
    "const size_t kEmbeddedClassCount = ${index};\n\n}  // namespace engine::jvm\n")
  return()
endif()

# FindJNI's default asks for AWT too, which a headless JDK lacks, and Debian
# makes no default-java link unless default-jdk is installed: look again for
# the VM alone, in the JDK that javac belongs to.
if(NOT JNI_FOUND)
  if(NOT JAVA_HOME AND NOT DEFINED ENV{JAVA_HOME})
    find_program(FERLOW_JAVAC javac)
    if(FERLOW_JAVAC)
      file(REAL_PATH ${FERLOW_JAVAC} javac_path)
      cmake_path(GET javac_path PARENT_PATH java_bin)
      cmake_path(GET java_bin PARENT_PATH JAVA_HOME)
    endif()
  endif()
  find_package(JNI QUIET COMPONENTS JVM)
  # The first search's misses (AWT) may linger in the list.
  list(FILTER JNI_INCLUDE_DIRS EXCLUDE REGEX "NOTFOUND$")
  list(FILTER JNI_LIBRARIES EXCLUDE REGEX "NOTFOUND$")
endif()
if(NOT JNI_FOUND)
  message(STATUS "Java bridge: no JNI, the engine builds without a Java VM")
  return()
endif()

# The VM's library is opened on first use (src/engine/java/jvm_library.cpp),
# never linked: a host that does not reach Java does not map libjvm or pay for
# it at start-up, and runs where no Java runtime is installed. The engine
# needs the JNI headers and dlopen only; the library found here is where it
# looks first.
# Sanitizer builds still link it: the leak checker cannot walk the
# thread-local storage of a VM library opened later (its tracer crashes at
# exit), and the engine then finds the entry points already in the process.
set(FERLOW_JVM_LIBRARY "${JAVA_JVM_LIBRARY}")
if(NOT FERLOW_SANITIZE)
  set(JNI_LIBRARIES ${CMAKE_DL_LIBS})
else()
  list(APPEND JNI_LIBRARIES ${CMAKE_DL_LIBS})
endif()

find_package(Java COMPONENTS Development QUIET)
set(java_out ${PROJECT_BINARY_DIR}/java)
set(FERLOW_JAVA_BRIDGE_SOURCE ${java_out}/java_bridge_classes.cpp)

if(NOT Java_JAVAC_EXECUTABLE OR NOT Java_JAR_EXECUTABLE)
  # JNI headers without javac: the engine links an empty class table and the
  # bridge reports that its classes were not built.
  message(STATUS "Java bridge: no javac, the bridge classes are left out")
  file(MAKE_DIRECTORY ${java_out}/bridge-classes)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFERLOW_EMBED_CLASSES=${java_out}/bridge-classes
    -DFERLOW_EMBED_OUTPUT=${FERLOW_JAVA_BRIDGE_SOURCE} -P ${CMAKE_CURRENT_LIST_FILE})
  add_custom_target(ferlow_java_bridge_classes)
else()
  file(GLOB_RECURSE bridge_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/bridge/*.java)
  set(bridge_classes ${java_out}/bridge-classes)
  add_custom_command(OUTPUT ${FERLOW_JAVA_BRIDGE_SOURCE}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${bridge_classes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${bridge_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror --release 11 -d ${bridge_classes} ${bridge_sources}
    COMMAND ${CMAKE_COMMAND} -DFERLOW_EMBED_CLASSES=${bridge_classes}
            -DFERLOW_EMBED_OUTPUT=${FERLOW_JAVA_BRIDGE_SOURCE} -P ${CMAKE_CURRENT_LIST_FILE}
    DEPENDS ${bridge_sources} ${CMAKE_CURRENT_LIST_FILE}
    COMMENT "Compiling the Java bridge classes"
    VERBATIM)
  add_custom_target(ferlow_java_bridge_classes DEPENDS ${FERLOW_JAVA_BRIDGE_SOURCE})

  file(GLOB_RECURSE platform_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/java/test-platform/*.java)
  set(platform_classes ${java_out}/test-platform-classes)
  set(FERLOW_TEST_PLATFORM_JAR ${java_out}/ferlow-test-platform.jar)
  add_custom_command(OUTPUT ${FERLOW_TEST_PLATFORM_JAR}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${platform_classes}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${platform_classes}
    COMMAND ${Java_JAVAC_EXECUTABLE} -encoding UTF-8 -Xlint:all -Werror --release 11 -cp ${bridge_classes}
            -d ${platform_classes} ${platform_sources}
    COMMAND ${Java_JAR_EXECUTABLE} cf ${FERLOW_TEST_PLATFORM_JAR} -C ${platform_classes} .
    DEPENDS ${platform_sources} ${FERLOW_JAVA_BRIDGE_SOURCE}
    COMMENT "Packing the test platform jar"
    VERBATIM)
  add_custom_target(ferlow_test_platform_jar DEPENDS ${FERLOW_TEST_PLATFORM_JAR})
endif()

# The targets named here are made by later subdirectories: wire them once
# every directory has been read.
function(ferlow_java_wire_targets)
  if(FERLOW_JVM_LIBRARY)
    target_compile_definitions(ferlow_engine PRIVATE FERLOW_JVM_LIBRARY="${FERLOW_JVM_LIBRARY}")
  endif()
  target_sources(ferlow_engine PRIVATE ${FERLOW_JAVA_BRIDGE_SOURCE})
  set_source_files_properties(${FERLOW_JAVA_BRIDGE_SOURCE} TARGET_DIRECTORY ferlow_engine PROPERTIES GENERATED TRUE)
  add_dependencies(ferlow_engine ferlow_java_bridge_classes)
  if(TARGET ferlow_test_platform_jar)
    foreach(target ferlow_tests_engine bench_java)
      if(TARGET ${target})
        add_dependencies(${target} ferlow_test_platform_jar)
        target_compile_definitions(${target} PRIVATE FERLOW_TEST_PLATFORM_JAR="${FERLOW_TEST_PLATFORM_JAR}")
      endif()
    endforeach()
  endif()
endfunction()
cmake_language(DEFER CALL ferlow_java_wire_targets)
