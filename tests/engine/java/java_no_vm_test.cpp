// Without a VM every call fails the way a missing class does. A VM can start
// only once per process, so this runs in a fresh process of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/java/java_bridge.hpp"

using namespace engine;

namespace {

void ExpectEveryCallFailsAsAMissingClass() {
    // An option the VM refuses makes its start fail.
    JavaBridge::SetVmOptions({"-Xno-such-option"});
    if (JavaBridge::Start()) std::exit(2);
    try {
        JavaBridge::New("com.morvane.ferlow.player.Function4Orvyn");
        std::exit(3);
    } catch (const JavaException& e) {
        std::string text = e.what();
        if (text.find("java.lang.ClassNotFoundException: com.morvane.ferlow.player.Function4Orvyn") != 0) std::exit(4);
        if (text.find("no Java VM") == std::string::npos) std::exit(5);
    }
    struct P : JavaProxy {
        P() : JavaProxy("com.morvane.ferlow.player.IntergrationInterface") {}
        JavaValue Invoke(const std::string&, const std::vector<JavaValue>&) override { return {}; }
    };
    try {
        std::make_shared<P>()->GetProxyObject();
        std::exit(6);
    } catch (const JavaException&) {
    }
    // Settings are fixed once the start was tried.
    if (JavaBridge::SetClassPath({"/tmp/x.jar"})) std::exit(7);
    std::exit(JavaBridge::UnavailableReason().empty() ? 8 : 0);
}

TEST(JavaNoVmDeathTest, EveryCallFailsAsAMissingClassWhenTheVmCannotStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(ExpectEveryCallFailsAsAMissingClass(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
