// Tweening costs:
//  - 10,000 transform tweens playing (infinite yoyo local moves, OutQuad):
//    ns per tween per frame of the manager's update, beside a plain C++ loop
//    over the same transforms that keeps its own times, evaluates the same
//    ease and writes the same positions, timed in the same run (goal: at
//    most 3x);
//  - starting 1,000 tweens from Lua in one frame (a move with an ease and a
//    callback each): us per tween.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench_support.hpp"
#include "engine/engine.hpp"
#include "engine/scene.hpp"
#include "engine/tweening/targets.hpp"
#include "engine/tweening/tween_manager.hpp"
#include "lua/lua_env.hpp"
#include "lua/class_builder.hpp"

namespace {

namespace tw = engine::tweening;
using engine::Vector3;

constexpr int kTweens = 10'000;
constexpr double kDt = 1.0 / 60;

void BM_TransformTweensVsPlainLoop(benchmark::State& state) {
    engine::Engine eng;
    auto scene = eng.CreateScene("bench");
    std::vector<engine::Transform*> tweened, plain;
    for (int i = 0; i < kTweens; ++i) {
        tweened.push_back(engine::GameObject::Create("t", scene.get())->transform());
        plain.push_back(engine::GameObject::Create("p", scene.get())->transform());
    }
    auto& manager = tw::TweenManager::Instance();
    for (int i = 0; i < kTweens; ++i)
        tw::LocalMove(*tweened[i], {10.f + i % 7, 5, 0}, 0.5 + (i % 13) * 0.1)
            ->SetEase(tw::Ease::OutQuad)
            .SetLoops(-1, tw::LoopType::Yoyo);
    // The plain loop: per object its elapsed time, duration, start and end.
    struct Plain {
        double elapsed = 0, duration;
        Vector3 from, to;
    };
    std::vector<Plain> p(kTweens);
    for (int i = 0; i < kTweens; ++i) p[i] = {0, 0.5 + (i % 13) * 0.1, {}, {10.f + i % 7, 5, 0}};
    const tw::EaseSpec ease{tw::Ease::OutQuad, tw::EaseSpec::kDefault, tw::EaseSpec::kDefault, nullptr};

    double oursNs = 0, refNs = 0;
    long frames = 0;
    for (auto _ : state) {
        auto t0 = ferlow_bench::Clock::now();
        manager.Update(tw::UpdateType::Normal, kDt, kDt);
        auto t1 = ferlow_bench::Clock::now();
        for (int i = 0; i < kTweens; ++i) {
            Plain& q = p[i];
            q.elapsed += kDt;
            const double loops = std::floor(q.elapsed / q.duration);
            double f = (q.elapsed - loops * q.duration) / q.duration;
            if (static_cast<long>(loops) % 2 == 1) f = 1 - f;
            const float e = static_cast<float>(tw::Evaluate(ease, f));
            plain[i]->SetLocalPosition(q.from + (q.to - q.from) * e);
        }
        auto t2 = ferlow_bench::Clock::now();
        benchmark::ClobberMemory();
        oursNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        refNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        ++frames;
    }
    const double perTween = oursNs / frames / kTweens, perPlain = refNs / frames / kTweens;
    ferlow_bench::ReportVsReference(state, perTween, perPlain, 3.0, "ns per tween per frame, 10,000 tweens vs plain loop");
    manager.KillAll();
}
BENCHMARK(BM_TransformTweensVsPlainLoop)->Unit(benchmark::kMillisecond)->MinTime(2.0);

constexpr int kLuaTweens = 1'000;

void BM_StartTweensFromLua(benchmark::State& state) {
    engine::Engine eng;
    auto scene = eng.CreateScene("Lua");
    lua::LuaEnv& env = lua::LuaEnv::Shared();
    env.DoString(R"lua(
        local Tween, Ease, V3 = Tweening.Tween, Tweening.Ease, Engine.Vector3
        transforms = {}
        for i = 1, 1000 do transforms[i] = Engine.GameObject("o" .. i).transform end
        local done = 0
        local function onDone() done = done + 1 end
        function startAll()
            for i = 1, #transforms do
                Tween.LocalMove(transforms[i], V3(i, 2, 0), 0.5):SetEase(Ease.OutBack):OnComplete(onDone)
            end
        end
    )lua", "@bench");
    auto start = env.Global<lua::LuaFunction>("startAll");
    auto& manager = tw::TweenManager::Instance();
    double startUs = 0;
    for (auto _ : state) {
        auto t0 = ferlow_bench::Clock::now();
        start.Call<void>();
        startUs += std::chrono::duration<double, std::micro>(ferlow_bench::Clock::now() - t0).count();
        state.PauseTiming();
        manager.KillAll();
        manager.Update(tw::UpdateType::Normal, 0, 0);  // drops the killed tweens
        lua_gc(env.State(), LUA_GCCOLLECT);
        env.Tick();  // frees what the collector handed back
        state.ResumeTiming();
    }
    state.counters["us_per_tween"] = startUs / static_cast<double>(state.iterations()) / kLuaTweens;
    state.SetLabel("1,000 tweens started from Lua in one frame");
}
BENCHMARK(BM_StartTweensFromLua)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
