// Platform code pushing messages into scene objects through the bridge.
#include <gtest/gtest.h>

#include "engine/debug.hpp"
#include "engine/messaging/scene_messenger.hpp"
#include "java_bridge_fixture.hpp"

using namespace engine;
using ferlow_test::JavaBridgeTest;
using ferlow_test::RecordingProxy;

namespace {

// Keeps each message with the thread that delivered it, so tests can check both.
struct Inbox : Behaviour {
    std::vector<std::pair<std::string, std::thread::id>> received;
};

class JavaMessagesTest : public JavaBridgeTest {
protected:
    void SetUp() override {
        // The VM must run before a request is made, so the base SetUp comes first.
        JavaBridgeTest::SetUp();
        SceneMessenger::RegisterHandler<Inbox>("OnPlatform", [](Inbox& inbox, const std::string& message) {
            inbox.received.emplace_back(message, std::this_thread::get_id());
        });
        // Name and handler must match the first two parts of the pushed text, as in
        // PlatformInvoke/OnPlatform/paid; the rest is the message.
        inbox = GameObject::Create("PlatformInvoke", scene.get())->AddComponent<Inbox>();
    }
    // Registration goes through static calls, not through this fixture's engine, so it has to be
    // undone by hand.
    void TearDown() override { SceneMessenger::UnregisterHandler<Inbox>("OnPlatform"); }

    std::shared_ptr<Inbox> inbox;
};

TEST_F(JavaMessagesTest, PushFromTheMainThreadIsDeliveredBeforeTheRequestReturns) {
    EXPECT_EQ(Request("push:PlatformInvoke/OnPlatform/sdk ready \xE2\x9C\x93", std::make_shared<RecordingProxy>()), 4);
    // No frame is stepped in between, so the delivery took place inside Request.
    ASSERT_EQ(inbox->received.size(), 1u);
    EXPECT_EQ(inbox->received[0].first, "sdk ready \xE2\x9C\x93");
}

TEST_F(JavaMessagesTest, PushFromAJavaThreadIsDeliveredOnTheMainThread) {
    EXPECT_EQ(Request("pushlater:PlatformInvoke/OnPlatform/paid", std::make_shared<RecordingProxy>()), 5);
    // Here delivery needs frames to run, and the handler must then execute on this thread.
    ASSERT_TRUE(StepUntil([&] { return !inbox->received.empty(); }));
    EXPECT_EQ(inbox->received[0].first, "paid");
    EXPECT_EQ(inbox->received[0].second, std::this_thread::get_id());
}

TEST_F(JavaMessagesTest, PushToAMissingObjectIsLoggedAndTheRequestStillAnswers) {
    std::vector<std::string> warnings;
    int h = Debug::AddListener([&](const std::string& text, const std::string&, LogType type) {
        if (type == LogType::Warning) warnings.push_back(text);
    });
    EXPECT_EQ(Request("push:Nobody/OnPlatform/x", std::make_shared<RecordingProxy>()), 4);
    // The listener refers to the local vector, so it must go before that vector does.
    Debug::RemoveListener(h);
    EXPECT_TRUE(inbox->received.empty());
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "SendMessage: object Nobody not found");
}

}  // namespace
