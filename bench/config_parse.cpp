// Loading a 10,000-line configuration text into the configuration store, against the floor of merely
// splitting the same text at line feeds into line strings. ratio = store ns per load / split ns per split.
#include "host/core/ConfigStore.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Lines as a content team writes them: CRLF ends, spaces around "@", a few values with inner spaces,
// now and then a line without "@" (a note) and a blank line; every key distinct.
std::string MakeConfigText(int lines) {
    std::string text;
    for (int i = 0; i < lines; ++i) {
        std::string n = std::to_string(i);
        switch (i % 8) {
        case 0: text += "GAMERESOURCES" + n + " @ res_channel_" + n + "/\r\n"; break;
        case 1: text += "LogState" + n + "@1\r\n"; break;
        case 2: text += "  Title" + n + " @ Welcome back to the game " + n + "  \r\n"; break;
        case 3: text += "ServerUrl" + n + "@http://127.0.0.1:8080/s" + n + "/login\r\n"; break;
        case 4: text += "note without separator " + n + "\r\n"; break;
        case 5: text += "\r\n"; break;
        case 6: text += "\tVersion" + n + "\t@\t1.0." + n + "\r\n"; break;
        default: text += "KOLTALANG" + n + " @ en\r\n"; break;
        }
    }
    return text;
}

// The floor: what any loader of this format must do at least, cut the text into line strings.
std::vector<std::string> SplitAtLineFeeds(std::string_view text) {
    std::vector<std::string> lines;
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        auto lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineEnd == nullptr) {
            lines.emplace_back(cursor, end);
            return lines;
        }
        lines.emplace_back(cursor, lineEnd);
        cursor = lineEnd + 1;
    }
}

void ConfigSetVersusSplit(benchmark::State& state) {
    const std::string text = MakeConfigText(10'000);
    using Clock = std::chrono::steady_clock;
    Clock::duration hostTime{}, floorTime{};
    int64_t runs = 0;
    for (auto _ : state) {
        // The two are timed alternately, so a slow patch of the machine falls on both.
        auto start = Clock::now();
        {
            skiff::host::ConfigStore store;
            store.Set(text);
            benchmark::DoNotOptimize(store.Size());
        }
        auto middle = Clock::now();
        {
            auto lines = SplitAtLineFeeds(text);
            benchmark::DoNotOptimize(lines.data());
        }
        auto end = Clock::now();
        hostTime += middle - start;
        floorTime += end - middle;
        ++runs;
    }
    double hostNs = std::chrono::duration<double, std::nano>(hostTime).count() / static_cast<double>(runs);
    double floorNs = std::chrono::duration<double, std::nano>(floorTime).count() / static_cast<double>(runs);
    state.counters["host_ns"] = hostNs;
    state.counters["floor_ns"] = floorNs;
    state.counters["ratio"] = hostNs / floorNs;
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * runs);
}

BENCHMARK(ConfigSetVersusSplit)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
