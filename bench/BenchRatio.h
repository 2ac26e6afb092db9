#pragma once
// Measuring a subject against a baseline in the same run: both are timed alternately in one benchmark,
// and the counter "ratio" is the subject's time per unit over the baseline's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>

namespace skiff::bench {

// Reports ratio, subject_ns and baseline_ns per unit from the seconds a benchmark timed itself, summed over
// its iterations (`units` units of work per iteration).
inline void ReportRatio(benchmark::State& state, double units, double subjectSeconds, double baselineSeconds) {
    double iterations = static_cast<double>(state.iterations());
    state.counters["ratio"] = baselineSeconds > 0 ? subjectSeconds / baselineSeconds : 0;
    state.counters["subject_ns"] = subjectSeconds * 1e9 / (iterations * units);
    state.counters["baseline_ns"] = baselineSeconds * 1e9 / (iterations * units);
}

// Runs `subject` and `baseline` once per benchmark iteration each, timing both with a steady clock, and
// reports ratio, subject_ns and baseline_ns per unit (`units` units of work per call).
inline void MeasureRatio(benchmark::State& state, double units, const std::function<void()>& subject,
                         const std::function<void()>& baseline) {
    using SteadyClock = std::chrono::steady_clock;
    double subjectSeconds = 0, baselineSeconds = 0;
    for (auto _ : state) {
        auto start = SteadyClock::now();
        subject();
        auto middle = SteadyClock::now();
        baseline();
        auto end = SteadyClock::now();
        subjectSeconds += std::chrono::duration<double>(middle - start).count();
        baselineSeconds += std::chrono::duration<double>(end - middle).count();
    }
    ReportRatio(state, units, subjectSeconds, baselineSeconds);
}

} // namespace skiff::bench
