// Bundle names of asset paths as the runtime resolves them: the first resolution of 100,000 distinct
// paths (configuration look-up, name building, caching) and the answer for a path already cached, each
// per call. Reported as the counters distinct_ns and cached_ns; there is no baseline to compare with.
#include "host/resources/AssetBundleNaming.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace skiff::host;
using SteadyClock = std::chrono::steady_clock;

constexpr size_t PATHS = 100000;

AssetConfig GameConfiguration() {
    auto config =
        AssetConfig::Parse("UI|1\nUI/Icons|3\nAudio|2\nLua64|1\nViews|2\nFonts|3\nShaders|1\nVideo|1\nConfig|4");
    if (!config) throw std::runtime_error(config.ErrorText());
    return std::move(config).Value();
}

// Paths under every mode, as a game's would be spread.
std::vector<std::string> DistinctPaths() {
    std::vector<std::string> paths;
    paths.reserve(PATHS);
    for (size_t i = 0; paths.size() < PATHS; ++i) {
        std::string n = std::to_string(i);
        switch (i % 4) {
        case 0: paths.push_back("UI/Main/Buttons/button_" + n + ".png"); break;
        case 1: paths.push_back("UI/Icons/Hero" + std::to_string(i % 97) + "/hero_icon_" + n + ".png"); break;
        case 2: paths.push_back("Audio/Sound/ui_" + n + ".mp3"); break;
        default: paths.push_back("Lua64/game/module_" + n + ".lua"); break;
        }
    }
    return paths;
}

void BundleNamePerCall(benchmark::State& state) {
    const AssetConfig config = GameConfiguration();
    const std::vector<std::string> paths = DistinctPaths();
    const std::string cachedPath = "UI/Icons/Hero7/hero_icon_1234.png";
    double distinctSeconds = 0;
    double cachedSeconds = 0;
    for (auto _ : state) {
        AssetBundleNaming naming(config, ".u3dres");
        auto start = SteadyClock::now();
        for (const std::string& path : paths) benchmark::DoNotOptimize(naming.GetAssetBundleName(path));
        auto middle = SteadyClock::now();
        for (size_t i = 0; i < PATHS; ++i) benchmark::DoNotOptimize(naming.GetAssetBundleName(cachedPath));
        auto end = SteadyClock::now();
        if (naming.CachedCount() < PATHS) throw std::runtime_error("a benchmark path did not resolve");
        distinctSeconds += std::chrono::duration<double>(middle - start).count();
        cachedSeconds += std::chrono::duration<double>(end - middle).count();
    }
    double calls = static_cast<double>(state.iterations()) * PATHS;
    state.counters["distinct_ns"] = distinctSeconds * 1e9 / calls;
    state.counters["cached_ns"] = cachedSeconds * 1e9 / calls;
}

BENCHMARK(BundleNamePerCall)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
