// The version check with a current cached list: decoding a 20,000-entry cached list and the same remote
// list and comparing them against a cache folder holding every file, beside the floor of merely splitting
// the remote text into lines and field strings. ratio = host time per check / floor time per split.
// The cached files are empty, so their MD5 never equals a listed hash: a comparison that opened and hashed
// one would put it on the download list, and the benchmark fails when that list is not empty.
#include "host/boot/VersionCompare.h"
#include "host/boot/VersionFile.h"
#include "host/boot/WorkerPool.h"

#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ENTRIES = 20'000;

// Names as content builds make them: flat bundle names with a group, an index and the extension.
std::string MakeList(int entries) {
    static const char* const GROUPS[] = {"ui_", "role_", "effect_", "map_", "audio_", "lua64_", "font_", "atlas_"};
    std::mt19937_64 random(42);
    std::string text;
    char hash[33];
    for (int i = 0; i < entries; ++i) {
        uint64_t a = random(), b = random();
        std::snprintf(hash, sizeof hash, "%016llx%016llx", static_cast<unsigned long long>(a),
                      static_cast<unsigned long long>(b));
        text += GROUPS[i % 8];
        text += "bundle_";
        text += std::to_string(i);
        text += ".u3dres|";
        text += hash;
        text += '|';
        text += std::to_string(1000 + random() % 4'000'000);
        text += '\n';
    }
    return text;
}

// The floor: cut the text into lines and each line into its field strings, and nothing more.
void SplitIntoFields(std::string_view text, std::vector<std::string>& fields) {
    fields.clear();
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (cursor < end) {
        auto lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineEnd == nullptr) lineEnd = end;
        const char* field = cursor;
        while (true) {
            auto bar = static_cast<const char*>(std::memchr(field, '|', static_cast<size_t>(lineEnd - field)));
            if (bar == nullptr) {
                fields.emplace_back(field, lineEnd);
                break;
            }
            fields.emplace_back(field, bar);
            field = bar + 1;
        }
        cursor = lineEnd + 1;
    }
}

class Fixture {
public:
    Fixture() : text(MakeList(ENTRIES)) {
        std::string pattern = (fs::temp_directory_path() / "skiff-bench-compare-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) return;
        folder = buffer.data();
        skiff::host::VersionList list;
        if (!skiff::host::DecodeVersionFile(text, list).Ok()) return;
        for (const auto& entry : list) {
            int descriptor = ::open((folder / std::string(entry.name)).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (descriptor < 0) return;
            ::close(descriptor);
        }
        ready = true;
    }
    ~Fixture() {
        std::error_code ignored;
        if (!folder.empty()) fs::remove_all(folder, ignored);
    }

    const std::string text;
    fs::path folder;
    bool ready = false;
};

void BM_CompareWithCurrentCachedList(benchmark::State& state) {
    Fixture fixture;
    if (!fixture.ready) {
        state.SkipWithError("cannot build the cache folder");
        return;
    }
    skiff::host::CompareOptions options;
    options.cachePath = fixture.folder.string() + "/";
    size_t downloads = 0;
    bool failed = false;
    std::vector<std::string> fields;
    // The host's time split into its two halves, to show where it goes.
    using Clock = std::chrono::steady_clock;
    Clock::duration decodeTime{}, compareTime{};
    skiff::bench::MeasureRatio(
        state, 1,
        [&] {
            skiff::host::VersionList cached, remote;
            std::vector<std::string> files;
            auto start = Clock::now();
            failed |= !skiff::host::DecodeVersionFile(fixture.text, cached).Ok();
            failed |= !skiff::host::DecodeVersionFile(fixture.text, remote).Ok();
            auto middle = Clock::now();
            failed |= !skiff::host::CompareVersionFile(options, cached, remote, files).Ok();
            compareTime += Clock::now() - middle;
            decodeTime += middle - start;
            downloads += files.size();
            benchmark::DoNotOptimize(files.data());
        },
        [&] {
            SplitIntoFields(fixture.text, fields);
            benchmark::DoNotOptimize(fields.data());
        });
    if (failed || downloads != 0) state.SkipWithError("the comparison failed or hashed a cached file");
    double runs = static_cast<double>(state.iterations());
    state.counters["decode_ns"] = std::chrono::duration<double, std::nano>(decodeTime).count() / runs;
    state.counters["compare_ns"] = std::chrono::duration<double, std::nano>(compareTime).count() / runs;
    state.counters["entries"] = ENTRIES;
    state.counters["cores"] = skiff::host::CoreCount();
}

BENCHMARK(BM_CompareWithCurrentCachedList)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
