#pragma once
// The one Java VM of a test program, with the test platform jar on its class
// path. Header-only: the jar's path is a compile definition of the test
// programs that use it.
#include <gtest/gtest.h>

#include "engine/java/java_bridge.hpp"

namespace ferlow_test {

// Starts the VM (once per program; later calls find it running). Skips the
// test when the build has no Java bridge or no test platform jar.
inline void StartTestJavaVm() {
#if !defined(FERLOW_HAS_JNI) || !defined(FERLOW_TEST_PLATFORM_JAR)
    GTEST_SKIP() << "built without the Java bridge";
#else
    engine::JavaBridge::SetClassPath({FERLOW_TEST_PLATFORM_JAR});
    ASSERT_TRUE(engine::JavaBridge::Start()) << engine::JavaBridge::UnavailableReason();
#endif
}

}  // namespace ferlow_test
