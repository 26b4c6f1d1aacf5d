/*
 * Sends messages to objects by name and checks which components hear them, in what order and on
 * which thread. The fixture registers a handler that writes to g_log and a debug listener that
 * fills logs, so a test can compare what was heard with what was reported. Deliver runs the
 * handlers at once and throws on failure, while Send turns the same failures into log entries. A
 * Send from another thread waits for the next Step of the engine. Handlers and the listener are
 * registered outside the fixture object, so TearDown has to take them back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "engine/debug.hpp"
#include "engine/engine.hpp"
#include "engine/exceptions.hpp"
#include "engine/messaging/scene_messenger.hpp"

using namespace engine;
using ::testing::ElementsAre;

namespace {

// Lives at file level so that the handler registered in SetUp can append without capturing
// anything. It outlasts each fixture, hence the clear in SetUp.
std::vector<std::string> g_log;

struct Receiver : Behaviour {
    std::string tag = "r";
};
// Adds no members, only a distinct type, so handler lookup can be tried on a derived component.
struct SpecialReceiver : Receiver {};
// Derives straight from Behaviour, so the handler for Receiver does not apply to it.
struct Bystander : Behaviour {};

class SceneMessengerTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_log.clear();
        SceneMessenger::RegisterHandler<Receiver>("Hear", [](Receiver& r, const std::string& m) {
            g_log.push_back(r.tag + ":" + m);
        });
        listener = Debug::AddListener([this](const std::string& text, const std::string&, LogType type) {
            logs.emplace_back(type, text);
        });
    }
    void TearDown() override {
        // The listener captured this fixture, so it must be gone before the fixture is destroyed.
        Debug::RemoveListener(listener);
        SceneMessenger::UnregisterHandler<Receiver>("Hear");
        // Only one test registers this pair. Removing it here covers that test even when it fails
        // halfway, and in the others there is nothing to remove.
        SceneMessenger::UnregisterHandler<SpecialReceiver>("Hear");
    }
    std::shared_ptr<Receiver> AddReceiver(GameObject& go, std::string tag) {
        auto r = go.AddComponent<Receiver>();
        r->tag = std::move(tag);
        return r;
    }

    Engine eng;
    // Must stay declared after eng, because members are initialised in declaration order and this
    // one calls the engine.
    std::shared_ptr<Scene> scene = eng.CreateScene("Main");
    int listener = 0;
    std::vector<std::pair<LogType, std::string>> logs;
};

TEST_F(SceneMessengerTest, EveryComponentWithAHandlerOnTheObjectReceivesTheMessage) {
    auto go = GameObject::Create("Target", scene.get());
    AddReceiver(*go, "a");
    go->AddComponent<Bystander>();
    AddReceiver(*go, "b");
    // The count covers the two Receivers only; the Bystander between them is passed over without
    // breaking the order of the others.
    EXPECT_EQ(SceneMessenger::Deliver("Target", "Hear", "hi"), 2);
    EXPECT_THAT(g_log, ElementsAre("a:hi", "b:hi"));
}

TEST_F(SceneMessengerTest, FindsTheFirstActiveObjectByNameAcrossScenesAndChildren) {
    auto inactive = GameObject::Create("Target", scene.get());
    AddReceiver(*inactive, "inactive");
    inactive->SetActive(false);
    auto parent = GameObject::Create("Parent", scene.get());
    auto child = GameObject::Create("Target");
    // Hangs the object below Parent, so finding it takes a search deeper than the scene's roots.
    child->transform()->SetParent(parent->transform(), false);
    AddReceiver(*child, "child");
    auto later = GameObject::Create("Target", eng.CreateScene("Second").get());
    AddReceiver(*later, "second-scene");

    // The inactive object comes first but is skipped, so "1" goes to the child. Once the child is
    // inactive too, "2" reaches the object in the second scene.
    SceneMessenger::Deliver("Target", "Hear", "1");
    child->SetActive(false);
    SceneMessenger::Deliver("Target", "Hear", "2");
    EXPECT_THAT(g_log, ElementsAre("child:1", "second-scene:2"));
}

TEST_F(SceneMessengerTest, HandlerForTheExactTypeWinsOverOneForItsBase) {
    auto go = GameObject::Create("Target", scene.get());
    auto special = go->AddComponent<SpecialReceiver>();
    special->tag = "special";
    SceneMessenger::Deliver("Target", "Hear", "base");  // only the base handler exists
    SceneMessenger::RegisterHandler<SpecialReceiver>("Hear", [](SpecialReceiver& r, const std::string& m) {
        g_log.push_back("exact " + r.tag + ":" + m);
    });
    // One, not two: the exact handler replaces the base handler for this component instead of
    // running in addition to it.
    EXPECT_EQ(SceneMessenger::Deliver("Target", "Hear", "exact"), 1);
    EXPECT_THAT(g_log, ElementsAre("special:base", "exact special:exact"));
}

TEST_F(SceneMessengerTest, MissingObjectOrReceiverThrowsFromDeliverAndIsLoggedBySend) {
    auto go = GameObject::Create("Mute", scene.get());
    go->AddComponent<Bystander>();
    EXPECT_THROW(SceneMessenger::Deliver("Nobody", "Hear", "x"), NotFoundException);
    EXPECT_THROW(SceneMessenger::Deliver("Mute", "Hear", "x"), NotFoundException);
    EXPECT_THROW(SceneMessenger::Deliver("Mute", "NoSuchMethod", "x"), NotFoundException);

    // True although nobody receives the message, so the result does not tell whether a handler
    // ran.
    EXPECT_TRUE(SceneMessenger::Send("Nobody", "Hear", "x"));
    EXPECT_TRUE(SceneMessenger::Send("Mute", "Hear", "x"));
    // Exactly two entries: the three Deliver calls above reported by exception and left nothing in
    // the log.
    EXPECT_THAT(logs, ElementsAre(std::pair{LogType::Warning, std::string("SendMessage: object Nobody not found")},
                                  std::pair{LogType::Warning, std::string("SendMessage: Hear has no receiver on Mute")}));
}

TEST_F(SceneMessengerTest, HandlerExceptionPassesThroughDeliverAndIsLoggedBySend) {
    SceneMessenger::RegisterHandler<Bystander>("Fail", [](Bystander&, const std::string& m) {
        throw InvalidOperationException("refused " + m);
    });
    GameObject::Create("Target", scene.get())->AddComponent<Bystander>();
    EXPECT_THROW(SceneMessenger::Deliver("Target", "Fail", "a"), InvalidOperationException);
    EXPECT_TRUE(SceneMessenger::Send("Target", "Fail", "b"));
    // TearDown removes only "Hear", so this test takes back its own handler, and does so before
    // the ASSERT below can end the test early.
    SceneMessenger::UnregisterHandler<Bystander>("Fail");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].first, LogType::Error);
    // The text joins object, method, exception type and message. It ends in "b", so it stems from
    // Send and not from the earlier Deliver.
    EXPECT_EQ(logs[0].second, "SendMessage Target.Fail failed: InvalidOperationException: refused b");
}

TEST_F(SceneMessengerTest, SentFromAnotherThreadIsDeliveredOnTheMainThreadInOrderNextFrame) {
    auto go = GameObject::Create("Target", scene.get());
    std::vector<std::thread::id> threads;
    // Registering the same type and method again replaces the fixture's handler: the log later
    // holds "1" and not "r:1". The lambda refers to the local threads vector, so it must not be
    // called after this test body ends.
    SceneMessenger::RegisterHandler<Receiver>("Hear", [&](Receiver&, const std::string& m) {
        g_log.push_back(m);
        threads.push_back(std::this_thread::get_id());
    });
    AddReceiver(*go, "r");
    std::thread sender([] {
        for (const char* m : {"1", "2", "3"}) EXPECT_TRUE(SceneMessenger::Send("Target", "Hear", m));
        // Deliver runs handlers on the calling thread, so off the main thread it refuses, although
        // the object and its receiver exist.
        EXPECT_THROW(SceneMessenger::Deliver("Target", "Hear", "x"), InvalidOperationException);
    });
    sender.join();
    // The sender has finished by now, so an empty log shows that the messages are held until the
    // frame runs.
    EXPECT_TRUE(g_log.empty());
    eng.Step();
    EXPECT_THAT(g_log, ElementsAre("1", "2", "3"));
    // Step was called from this thread, so all three handlers must have run here.
    EXPECT_THAT(threads, ElementsAre(std::this_thread::get_id(), std::this_thread::get_id(), std::this_thread::get_id()));
}

TEST_F(SceneMessengerTest, SendFromAnotherThreadAfterShutdownIsDropped) {
    AddReceiver(*GameObject::Create("Target", scene.get()), "r");
    eng.Shutdown();
    // Starts as true so that the false checked below can only come from Send.
    bool sent = true;
    // Joining at once makes the write to sent visible before it is read.
    std::thread([&] { sent = SceneMessenger::Send("Target", "Hear", "late"); }).join();
    EXPECT_FALSE(sent);
    EXPECT_TRUE(g_log.empty());
}

}  // namespace
