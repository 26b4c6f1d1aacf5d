// The bridge against a real VM and the test platform jar.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/debug.hpp"
#include "engine/java/java_bridge.hpp"
#include "java_bridge_fixture.hpp"

using namespace engine;
using ferlow_test::JavaBridgeTest;
using ferlow_test::kPlatformClass;
using ferlow_test::kReplyInterface;
using ferlow_test::RecordingProxy;
using ::testing::HasSubstr;

namespace {

// Throws std::bad_variant_access when the value holds another kind, which fails the calling test.
std::string TextOf(const JavaValue& v) { return std::get<std::string>(v); }

TEST_F(JavaBridgeTest, SynchronousReplyReachesProxyBeforeCallReturnsWithTextIntact) {
    auto reply = std::make_shared<RecordingProxy>();
    // The explicit length 3 keeps the embedded NUL; from a plain literal the string would end
    // after the a. The first part mixes a two-byte and a four-byte UTF-8 sequence.
    const std::string text = std::string("h\xC3\xA9 \xF0\x9F\x98\x80 ") + std::string("a\0b", 3);
    size_t callsDuringRequest = 0;
    // Invoke records the call before it runs onCall, so the count seen here is already 1.
    // Capturing by reference also avoids a cycle in which the proxy would own itself.
    reply->onCall = [&](const auto&) { callsDuringRequest = reply->calls.size(); };

    int result = Request("echo:" + text, reply);

    EXPECT_EQ(result, 8);  // code points: h é space 😀 space a NUL b
    ASSERT_EQ(reply->calls.size(), 1u);
    EXPECT_EQ(callsDuringRequest, 1u);
    EXPECT_EQ(reply->calls[0].method, "CallBack");
    ASSERT_EQ(reply->calls[0].args.size(), 1u);
    EXPECT_EQ(TextOf(reply->calls[0].args[0]), text);
    // The reply ran on the thread that made the request, without any frame being stepped.
    EXPECT_EQ(reply->calls[0].thread, std::this_thread::get_id());
}

TEST_F(JavaBridgeTest, EveryCallThroughTheSameProxyReachesTheNativeObject) {
    auto reply = std::make_shared<RecordingProxy>();
    // One request makes Java call the same proxy object twice; the suffixes #1 and #2 show that
    // both calls arrive and in which order.
    EXPECT_EQ(Request("twice:r", reply), 2);
    ASSERT_EQ(reply->calls.size(), 2u);
    EXPECT_EQ(TextOf(reply->calls[0].args[0]), "r#1");
    EXPECT_EQ(TextOf(reply->calls[1].args[0]), "r#2");
}

TEST_F(JavaBridgeTest, ReplyFromAJavaThreadIsHandedToTheMainThread) {
    auto reply = std::make_shared<RecordingProxy>();
    EXPECT_EQ(Request("later:from thread", reply), 3);
    // The reply comes in while frames are stepped, so the test has to keep the engine running. The
    // ASSERT also guards the index into calls below.
    ASSERT_TRUE(StepUntil([&] { return !reply->calls.empty(); }));
    ASSERT_EQ(reply->calls.size(), 1u);
    EXPECT_EQ(TextOf(reply->calls[0].args[0]), "from thread");
    EXPECT_EQ(reply->calls[0].thread, std::this_thread::get_id());
}

TEST_F(JavaBridgeTest, NullArgumentReachesJavaAsNull) {
    // A null reply makes Request pass an empty JavaObject, which Java must see as null (1); a real
    // proxy must not look like null (0).
    EXPECT_EQ(Request("isnull:", nullptr), 1);
    EXPECT_EQ(Request("isnull:", std::make_shared<RecordingProxy>()), 0);
}

TEST_F(JavaBridgeTest, ExceptionFromTheNativeObjectReachesJavaAndComesBackAsItsText) {
    auto reply = std::make_shared<RecordingProxy>();
    // Thrown inside Invoke, this crosses two borders: Java sees it as a RuntimeException, and
    // since Java lets it pass, the outer call turns it into a JavaException here.
    reply->onCall = [](const auto&) { throw InvalidOperationException("native side refused"); };
    try {
        Request("echo:x", reply);
        // FAIL records the failure and returns rather than throwing, so the catch below cannot
        // hide it.
        FAIL() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_THAT(e.what(), HasSubstr("java.lang.RuntimeException"));
        EXPECT_THAT(e.what(), HasSubstr("InvalidOperationException: native side refused"));
    }
    // The VM carries no pending exception into the next call.
    EXPECT_EQ(Request("echo:ok", std::make_shared<RecordingProxy>()), 2);
}

// One failing call and a piece of the text its exception must contain. The call is stored as a
// function because gtest builds the parameters before any SetUp has started the VM.
struct FailureCase {
    const char* name;
    std::function<void()> call;
    const char* text;
};

// WithParamInterface adds the parameter to the existing fixture, whose SetUp still starts the VM
// for each case.
class JavaFailureTest : public JavaBridgeTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JavaFailureTest, BecomesJavaExceptionWithTheJavaText) {
    try {
        GetParam().call();
        FAIL() << "no exception";
    } catch (const JavaException& e) {
        EXPECT_THAT(e.what(), HasSubstr(GetParam().text));
    }
}

JavaObject Platform() { return JavaBridge::New(kPlatformClass); }
// The local shared_ptr ends with this function. From then on the returned Java proxy object is
// what keeps the native proxy alive.
std::vector<JavaValue> Args(const std::string& request) {
    auto reply = std::make_shared<RecordingProxy>();
    return {request, reply->GetProxyObject()};
}
// The Java object of a proxy that answers nothing, said to implement `type`.
JavaObject ProxyObjectOf(const std::string& type) {
    struct Silent : JavaProxy {
        explicit Silent(const std::string& t) : JavaProxy(t) {}
        JavaValue Invoke(const std::string&, const std::vector<JavaValue>&) override { return {}; }
    };
    // The type is checked by the time this returns: a name that is missing or is no interface
    // throws instead of giving an object.
    return std::make_shared<Silent>(type)->GetProxyObject();
}

// The texts are matched as substrings, so a case can give just the exception class, as
// InterfaceHasNoConstructor does. The case names become part of the test names, so they must be
// unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, JavaFailureTest,
    ::testing::Values(
        FailureCase{"MissingClass", [] { JavaBridge::New("com.example.Missing"); },
                    "java.lang.ClassNotFoundException: com.example.Missing"},
        FailureCase{"NoConstructorWithoutArguments", [] { JavaBridge::New("java.lang.Integer"); },
                    "java.lang.NoSuchMethodException: java.lang.Integer.<init>()"},
        FailureCase{"InterfaceHasNoConstructor", [] { JavaBridge::New("java.lang.Runnable"); },
                    "java.lang.NoSuchMethodException"},
        FailureCase{"ConstructorThrows", [] { JavaBridge::New("com.morvane.ferlow.player.FailingConstructor"); },
                    "java.lang.UnsupportedOperationException: not on this device"},
        FailureCase{"MethodThrows", [] { Platform().CallInt("CalledByOrvyn3d", Args("throw:busy")); },
                    "java.lang.IllegalStateException: busy"},
        FailureCase{"MethodThrowsChecked", [] { Platform().CallInt("CalledByOrvyn3d", Args("checked:disk")); },
                    "java.io.IOException: disk"},
        FailureCase{"MissingMethod", [] { Platform().CallInt("CalledByNobody", Args("echo:x")); },
                    "no method CalledByNobody in com.morvane.ferlow.player.Function4Orvyn"},
        FailureCase{"WrongReturnType", [] { Platform().CallInt("CalledByOrvyn3dText", Args("echo:x")); },
                    "CalledByOrvyn3dText returns java.lang.String, not int"},
        FailureCase{"WrongArgumentTypes", [] { Platform().CallInt("CalledByOrvyn3d", {42, "x"}); },
                    "no overload of com.morvane.ferlow.player.Function4Orvyn.CalledByOrvyn3d takes "
                    "(java.lang.Integer, java.lang.String)"},
        FailureCase{"ProxyOfMissingInterface", [] { ProxyObjectOf("com.example.NoSuchInterface"); },
                    "java.lang.ClassNotFoundException: com.example.NoSuchInterface"},
        FailureCase{"ProxyOfAClass", [] { ProxyObjectOf("java.lang.String"); },
                    "java.lang.String is not an interface"}),
    [](const auto& info) { return std::string(info.param.name); });

// The exception type tells the two stages apart: these names give ArgumentException, whereas a
// well-formed name of a missing class gives the JavaException of the cases above.
TEST_F(JavaBridgeTest, NameJavaDoesNotAllowIsRefusedBeforeTheVmIsAsked) {
    for (const char* name : {"java/lang/String", "[I", "a..b", ""})
        EXPECT_THROW(JavaBridge::New(name), ArgumentException) << name;
    // Still usable afterwards.
    EXPECT_EQ(Platform().ClassName(), kPlatformClass);
}

bool SameValue(const JavaValue& a, const JavaValue& b) {
    // Different kinds are never equal. This check also makes the std::get calls on b below valid,
    // as both values then hold the same alternative.
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // Two handles to one Java object differ, so objects are compared by class name alone;
            // other kinds compare by value.
            if constexpr (std::is_same_v<T, JavaObject>) return x.ClassName() == std::get<JavaObject>(b).ClassName();
            else return x == std::get<T>(b);
        },
        static_cast<const JavaValue::variant&>(a));
}

// Hands every argument back as the result and keeps what it received.
struct Mirror : JavaProxy {
    Mirror() : JavaProxy("java.util.function.Function") {}
    JavaValue Invoke(const std::string& method, const std::vector<JavaValue>& args) override {
        // Unlike ASSERT, EXPECT lets the function go on, so a wrong method name is reported and
        // Java still gets its answer.
        EXPECT_EQ(method, "apply");
        received.push_back(args.at(0));
        return args.at(0);
    }
    std::vector<JavaValue> received;
};

TEST_F(JavaBridgeTest, ValuesKeepTheirKindInBothDirections) {
    JavaObject values = JavaBridge::New("com.morvane.ferlow.player.Values");
    JavaObject list = JavaBridge::New("java.util.ArrayList");
    auto mirror = std::make_shared<Mirror>();
    JavaObject fn = mirror->GetProxyObject();
    // Each value is paired with the number Java's Kind must return for it. 1 << 40 does not fit in
    // 32 bits, so a long cut down to int would show up.
    const std::vector<std::pair<JavaValue, int>> cases = {
        {JavaValue{}, 0}, {true, 1},   {int32_t{-7}, 2}, {int64_t{1} << 40, 3},
        {2.5, 4},         {"text", 5}, {list, 6},
    };
    for (const auto& [value, kind] : cases) {
        EXPECT_EQ(values.CallInt("Kind", {value}), kind);
        // Java passes the value to fn, whose Mirror keeps and returns it; 1 reports that the same
        // value came back. This adds one received entry per case.
        EXPECT_EQ(values.CallInt("RoundTrip", {fn, value}), 1) << "kind " << kind;
    }
    ASSERT_EQ(mirror->received.size(), cases.size());
    // Stops one short of the end: the last case is the list, whose handle is checked separately
    // below.
    for (size_t i = 0; i + 1 < cases.size(); ++i) EXPECT_TRUE(SameValue(mirror->received[i], cases[i].first)) << i;
    // The object comes back as a handle of its own to the same Java object.
    const auto& back = std::get<JavaObject>(mirror->received.back());
    EXPECT_EQ(back.ClassName(), "java.util.ArrayList");
    EXPECT_NE(back.Handle(), list.Handle());

    // Drops the seven values of the round trips, so that indexes 0 to 3 belong to Narrow.
    mirror->received.clear();
    EXPECT_EQ(values.CallInt("Narrow", {fn}), 4);
    ASSERT_EQ(mirror->received.size(), 4u);
    EXPECT_EQ(std::get<int32_t>(mirror->received[0]), 3);   // Short
    EXPECT_EQ(std::get<int32_t>(mirror->received[1]), 4);   // Byte
    EXPECT_EQ(std::get<int32_t>(mirror->received[2]), 65);  // Character
    EXPECT_EQ(std::get<double>(mirror->received[3]), 1.5);  // Float
    // Mirror reports any method other than apply, so this text is not produced by its Invoke.
    EXPECT_EQ(fn.ToString(), "NativeProxy[java.util.function.Function]");
}

TEST_F(JavaBridgeTest, JdkObjectsAnswerIntCalls) {
    JavaObject list = JavaBridge::New("java.util.ArrayList");
    EXPECT_EQ(list.CallInt("size"), 0);
    EXPECT_EQ(list.CallInt("indexOf", {"x"}), -1);
    EXPECT_EQ(list.ToString(), "[]");
    JavaObject counter = JavaBridge::New("java.util.concurrent.atomic.AtomicInteger");
    // The parameter of addAndGet is a primitive int. The counter keeps its value between calls, so
    // 41 is followed by 42.
    EXPECT_EQ(counter.CallInt("addAndGet", {41}), 41);
    EXPECT_EQ(counter.CallInt("incrementAndGet"), 42);
}

TEST_F(JavaBridgeTest, NativeObjectLivesAsLongAsJavaHoldsItsProxyAndIsFreedOnTheMainThread) {
    std::weak_ptr<RecordingProxy> watch;
    // Held apart from the proxy, because the proxy's destructor writes it and the test reads it
    // after the proxy is gone.
    auto destroyedOn = std::make_shared<std::thread::id>();
    {
        // The block ends the test's own reference, leaving just the weak one to observe the proxy.
        auto reply = std::make_shared<RecordingProxy>();
        reply->destroyedOn = destroyedOn;
        watch = reply;
        EXPECT_EQ(Request("hold:", reply), 6);
    }
    // Only Java holds it now.
    EXPECT_FALSE(watch.expired());
    eng.Step();
    EXPECT_FALSE(watch.expired());
    // Collection is up to the VM: keep asking until the reference is dropped.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!watch.expired() && std::chrono::steady_clock::now() < deadline) {
        Request("drop:", nullptr);
        // Frames must run for the release to reach the main thread. The time check in the
        // condition ends this inner wait at the outer deadline too.
        StepUntil([&] { return watch.expired() || std::chrono::steady_clock::now() > deadline; });
    }
    EXPECT_TRUE(watch.expired());
    // A default thread id equals no running thread, so this also fails if the destructor never
    // ran.
    EXPECT_EQ(*destroyedOn, std::this_thread::get_id());
}

TEST_F(JavaBridgeTest, ThreadsTheBridgeAttachesLeaveTheVmWhenTheyEnd) {
    // Returns the count Java reports for "attached:", taken on whichever thread calls it.
    auto attached = [] { return Platform().CallInt("CalledByOrvyn3d", {"attached:", JavaValue{}}); };
    int before = attached();
    int during = -1;
    std::thread worker([&] { during = attached(); });
    // The join makes during readable here and waits for the thread's exit work, so the last count
    // no longer includes the worker.
    worker.join();
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(attached(), before);
}

}  // namespace
