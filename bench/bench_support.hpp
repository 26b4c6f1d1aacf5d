#pragma once
// Pieces several benchmark programs share: wall-clock timing, timing a
// reference tool, and the counters bench/report.py compares.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

namespace ferlow_bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Runs a shell command and returns its wall time in seconds (negative on failure).
inline double TimeCommand(const std::string& command) {
    auto start = Clock::now();
    int status = std::system(command.c_str());
    return status == 0 ? Seconds(start) : -1.0;
}

// curl fetching every URL of a -K config file, `inFlight` at a time.
inline double TimeCurlParallel(const std::string& config, int inFlight) {
    return TimeCommand("curl -s --fail --parallel --parallel-max " + std::to_string(inFlight) + " -K '" + config +
                       "' > /dev/null 2>&1");
}

// Our figure beside the reference's, in one unit; ours / reference should
// stay at or below `goal`.
inline void ReportVsReference(benchmark::State& state, double ours, double reference, double goal,
                              const std::string& label) {
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    state.counters["goal"] = goal;
    state.SetLabel(label);
}

// Sums one figure of ours and one of the reference per sample and reports
// their means.
struct MeansVsReference {
    double ours = 0, reference = 0;
    long samples = 0;

    void Add(double oursSample, double referenceSample) {
        ours += oursSample;
        reference += referenceSample;
        ++samples;
    }
    void Report(benchmark::State& state, double goal, const std::string& label) const {
        const double n = static_cast<double>(samples);
        ReportVsReference(state, ours / n, reference / n, goal, label);
    }
};

}  // namespace ferlow_bench
