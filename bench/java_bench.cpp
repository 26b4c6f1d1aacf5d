// The Java bridge: the VM's start on first use, then request round trips of
// the (String, reply proxy) -> int call whose Java side answers through the
// proxy before returning. Times are microseconds per round trip; the
// reference is the same call made straight through JNI with method ids
// looked up once, which shows what the bridge's per-call method lookup costs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

#include "engine/engine.hpp"
#include "engine/java/java_bridge.hpp"
#include "engine/java/jvm.hpp"

namespace {

using namespace engine;

constexpr int kTrips = 10000;
constexpr const char* kPlatformClass = "com.morvane.ferlow.player.Function4Orvyn";

struct Reply : JavaProxy {
    Reply() : JavaProxy("com.morvane.ferlow.player.IntergrationInterface") {}
    JavaValue Invoke(const std::string&, const std::vector<JavaValue>& args) override {
        replies += args.size();
        return {};
    }
    size_t replies = 0;
};

double MicrosPer(std::chrono::steady_clock::duration d, double n) {
    return std::chrono::duration<double, std::micro>(d).count() / n;
}

void BM_JvmStartOnFirstUse(benchmark::State& state) {
    JavaBridge::SetClassPath({FERLOW_TEST_PLATFORM_JAR});
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        bool started = JavaBridge::Start();
        JavaBridge::New(kPlatformClass);  // the first class load belongs to the start-up
        state.counters["startup_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        if (!started) state.SkipWithError(JavaBridge::UnavailableReason().c_str());
    }
}
BENCHMARK(BM_JvmStartOnFirstUse)->Iterations(1)->Unit(benchmark::kMillisecond);

// One platform object and one proxy, 10,000 requests.
void BM_RoundTripCall(benchmark::State& state) {
    Engine eng;
    JavaObject platform = JavaBridge::New(kPlatformClass);
    auto reply = std::make_shared<Reply>();
    JavaObject proxy = reply->GetProxyObject();

    // The reference: the same Java method through plain JNI.
    JNIEnv* env = jvm::Env();
    jclass cls = env->GetObjectClass(platform.Handle()->object);
    jmethodID method = env->GetMethodID(cls, "CalledByOrvyn3d",
                                        "(Ljava/lang/String;Lcom/morvane/ferlow/player/IntergrationInterface;)I");
    jstring request = jvm::ToJava(env, "echo:x");

    // Warm-up, so both sides run compiled code.
    for (int i = 0; i < kTrips; ++i) {
        platform.CallInt("CalledByOrvyn3d", {"echo:x", proxy});
        env->CallIntMethod(platform.Handle()->object, method, request, proxy.Handle()->object);
    }
    reply->replies = 0;

    // Best of the passes: the VM's own threads (compiler, collector) share the cores.
    double ours = 1e9, reference = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTrips; ++i) benchmark::DoNotOptimize(platform.CallInt("CalledByOrvyn3d", {"echo:x", proxy}));
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTrips; ++i)
            benchmark::DoNotOptimize(env->CallIntMethod(platform.Handle()->object, method, request, proxy.Handle()->object));
        auto t2 = std::chrono::steady_clock::now();
        ours = std::min(ours, MicrosPer(t1 - t0, kTrips));
        reference = std::min(reference, MicrosPer(t2 - t1, kTrips));
    }
    env->DeleteLocalRef(request);
    env->DeleteLocalRef(cls);
    if (reply->replies != 2ull * kTrips * state.iterations()) state.SkipWithError("a reply went missing");
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    state.SetLabel("us per round trip, bridge vs. direct JNI");
}
BENCHMARK(BM_RoundTripCall)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole request as platform invocation makes it: a fresh object and a
// fresh proxy per request, both handles released after the call.
void BM_RoundTripFreshObjectAndProxy(benchmark::State& state) {
    Engine eng;
    auto reply = std::make_shared<Reply>();
    double us = 1e9;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTrips; ++i) {
            JavaObject platform = JavaBridge::New(kPlatformClass);
            JavaObject proxy = reply->GetProxyObject();
            benchmark::DoNotOptimize(platform.CallInt("CalledByOrvyn3d", {"echo:x", proxy}));
        }
        us = std::min(us, MicrosPer(std::chrono::steady_clock::now() - t0, kTrips));
        eng.Step();  // proxies collected meanwhile are released here
    }
    if (reply->replies != static_cast<size_t>(kTrips) * state.iterations()) state.SkipWithError("a reply went missing");
    state.counters["us_per_trip"] = us;
}
BENCHMARK(BM_RoundTripFreshObjectAndProxy)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
