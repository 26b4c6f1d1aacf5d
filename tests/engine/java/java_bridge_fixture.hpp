#pragma once
// One Java VM for the whole test binary, with the test platform jar on its
// class path, plus an engine so that hand-overs to the main thread run.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.hpp"
#include "engine/java/java_bridge.hpp"
#include "support/java_test_vm.hpp"
#include "support/wait_until.hpp"

namespace ferlow_test {

inline constexpr const char* kPlatformClass = "com.morvane.ferlow.player.Function4Orvyn";
inline constexpr const char* kReplyInterface = "com.morvane.ferlow.player.IntergrationInterface";

// Records each call Java makes through the reply interface.
class RecordingProxy : public engine::JavaProxy {
public:
    struct Call {
        std::string method;
        std::vector<engine::JavaValue> args;
        std::thread::id thread;
    };

    RecordingProxy() : JavaProxy(kReplyInterface) {}
    ~RecordingProxy() override {
        if (destroyedOn) *destroyedOn = std::this_thread::get_id();
    }
    engine::JavaValue Invoke(const std::string& method, const std::vector<engine::JavaValue>& args) override {
        calls.push_back({method, args, std::this_thread::get_id()});
        if (onCall) onCall(args);
        return {};
    }

    std::vector<Call> calls;
    std::function<void(const std::vector<engine::JavaValue>&)> onCall;
    std::shared_ptr<std::thread::id> destroyedOn;
};

class JavaBridgeTest : public ::testing::Test {
protected:
    void SetUp() override { StartTestJavaVm(); }

    // One request the way platform code is asked: a fresh object, a call with
    // (text, reply proxy), both handles released afterwards.
    int Request(const std::string& content, const std::shared_ptr<engine::JavaProxy>& reply) {
        engine::JavaObject platform = engine::JavaBridge::New(kPlatformClass);
        engine::JavaObject proxy = reply ? reply->GetProxyObject() : engine::JavaObject();
        return platform.CallInt("CalledByOrvyn3d", {content, proxy});
    }

    // Steps frames until `done` holds; false after 10 s.
    bool StepUntil(const std::function<bool()>& done) { return ferlow_test::StepUntil(eng, done); }

    engine::Engine eng;
    std::shared_ptr<engine::Scene> scene = eng.CreateScene("Java");
};

}  // namespace ferlow_test
