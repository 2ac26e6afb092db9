// The version check of one list as the boot runs it, beside the floor of splitting both list texts (the
// cached one and the remote one) into field views. The host reads the cached list; when its bytes equal
// the remote text it tries to decide from the text and the saved index alone; otherwise it decodes the
// remote text it was handed, settles the cached list against it, opens the cache index, compares
// (flagging every considered bundle into the flagged set as the boot does) and records the index. On
// the first path decode_ns is the opening of the saved index and compare_ns the decision. Scenarios: the
// cached list equal to the remote ("Equal") and 1 % of the remote hashes changed ("Changed"), at 20,000
// and 500,000 entries. ratio = host time / floor time; peak_vs_texts = the most heap the host held during
// one check over the two list texts' size.
// The cached files are empty, so their MD5 never equals a listed hash: every changed entry must be on the
// download list, and nothing else may be; the benchmark fails otherwise.
#include "BenchRatio.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/CacheIndexKeeper.h"
#include "host/boot/CachedList.h"
#include "host/boot/DigestMemo.h"
#include "host/boot/PartFile.h"
#include "host/boot/VersionCompare.h"
#include "host/boot/VersionFile.h"
#include "host/resources/FlaggedBundles.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

// ---- Heap accounting for the peak ----

namespace {
std::atomic<int64_t> gHeapBytes{0};
std::atomic<int64_t> gHeapPeak{0};

void* Allocate(size_t size) {
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) throw std::bad_alloc();
    int64_t now = gHeapBytes.fetch_add(static_cast<int64_t>(malloc_usable_size(memory))) +
                  static_cast<int64_t>(malloc_usable_size(memory));
    for (int64_t peak = gHeapPeak.load(); now > peak && !gHeapPeak.compare_exchange_weak(peak, now);) {}
    return memory;
}
void Release(void* memory) {
    if (memory == nullptr) return;
    gHeapBytes.fetch_sub(static_cast<int64_t>(malloc_usable_size(memory)));
    std::free(memory);
}
} // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t) noexcept { Release(memory); }

namespace {

namespace fs = std::filesystem;
using namespace skiff::host;

// Names as content builds make them: flat bundle names with a group, an index and the extension; one in
// 50 is an add-asset bundle, held back as the boot holds it with the add-asset set switched on. Lines are
// sorted by name, as `skiff ver` writes them.
std::string MakeList(int entries, int changeEvery) {
    static const char* const GROUPS[] = {"ui_", "role_", "effect_", "map_", "audio_", "lua64_", "font_", "atlas_"};
    std::mt19937_64 random(42);
    std::vector<std::string> lines;
    lines.reserve(static_cast<size_t>(entries));
    char hash[33];
    for (int i = 0; i < entries; ++i) {
        uint64_t a = random(), b = random();
        if (changeEvery > 0 && i % changeEvery == 0) a ^= 1;
        std::snprintf(hash, sizeof hash, "%016llx%016llx", static_cast<unsigned long long>(a),
                      static_cast<unsigned long long>(b));
        std::string line = GROUPS[i % 8];
        line += i % 50 == 7 ? "addast_" : "bundle_";
        line += std::to_string(i);
        line += ".u3dres|";
        line += hash;
        line += '|';
        line += std::to_string(1000 + random() % 4'000'000);
        line += '\n';
        lines.push_back(std::move(line));
    }
    // "|" sorts after every name character used here, so sorting whole lines sorts them by name.
    std::sort(lines.begin(), lines.end());
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The floor: cut the text into lines and each line into its field views, and nothing more.
void SplitIntoFields(std::string_view text, std::vector<std::string_view>& fields) {
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (cursor < end) {
        auto lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineEnd == nullptr) lineEnd = end;
        const char* field = cursor;
        while (true) {
            auto bar = static_cast<const char*>(std::memchr(field, '|', static_cast<size_t>(lineEnd - field)));
            if (bar == nullptr) {
                fields.emplace_back(field, static_cast<size_t>(lineEnd - field));
                break;
            }
            fields.emplace_back(field, static_cast<size_t>(bar - field));
            field = bar + 1;
        }
        cursor = lineEnd + 1;
    }
}

class Fixture {
public:
    Fixture(int entries, bool changed) : remote(MakeList(entries, changed ? 100 : 0)) {
        std::string cached = MakeList(entries, 0);
        std::string pattern = (fs::temp_directory_path() / "skiff-bench-compare-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) return;
        root = buffer.data();
        cache = root / "cache";
        fs::create_directory(cache);
        VersionList list;
        if (!DecodeVersionFile(cached, list).Ok()) return;
        for (const auto& entry : list) {
            int descriptor = ::open((cache / std::string(entry.name)).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (descriptor < 0) return;
            ::close(descriptor);
        }
        listPath = (cache / "filever.txt").string();
        int descriptor = ::open(listPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (descriptor < 0 || ::write(descriptor, cached.data(), cached.size()) != static_cast<ssize_t>(cached.size()))
            return;
        ::close(descriptor);
        // As a cache folder is between two boots: long settled, so its index can be believed.
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        if (::utimensat(AT_FDCWD, cache.c_str(), times, 0) != 0) return;
        // And its files: the digests of files changed in the last two seconds are not remembered, and
        // their status-change time cannot be set back, so wait until they are that old.
        std::this_thread::sleep_for(std::chrono::nanoseconds(CacheIndex::SETTLED_NS + 100'000'000));
        ready = true;
    }
    ~Fixture() {
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    const std::string remote;
    fs::path root, cache;
    std::string listPath;
    bool ready = false;
};

// Where the host's time goes, summed over the timed checks.
struct Stages {
    double read = 0, decode = 0, settle = 0, compare = 0, flag = 0;
};

// One check of the list, as the boot runs it for "filever.txt". Returns the download count, or -1.
long CheckOnce(const Fixture& fixture, std::string fetched, FlaggedBundles& flags, bool* trusted = nullptr,
               Stages* stages = nullptr) {
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point from, Clock::time_point to) {
        return std::chrono::duration<double>(to - from).count();
    };
    auto t0 = Clock::now();
    CachedList cached = CachedList::Read(fixture.listPath);
    auto t1 = Clock::now();
    CompareOptions options;
    options.cachePath = fixture.cache.string() + "/";
    options.openAddAsset = true;
    std::vector<std::string> files;
    auto text = std::make_shared<const std::string>(std::move(fetched));
    // As the boot does: an unchanged list the index vouches for is decided from its text.
    bool decided = false;
    auto t2 = t1, t3 = t1;
    if (cached.SameText(*text)) {
        CacheIndex saved = cached.OpenSavedIndex(options.cachePath, "filever.txt");
        if (trusted != nullptr) *trusted = saved.Trusted();
        t2 = t3 = Clock::now();
        std::vector<std::string_view> flagged;
        decided = CompareUnchangedVersionFile(options, *text, saved, &flagged);
        if (decided) flags.AddAll(text, std::move(flagged));
    }
    auto t4 = Clock::now();
    if (!decided) {
        VersionList remote;
        if (!remote.Decode(text).Ok()) return -1;
        t2 = Clock::now();
        const VersionList& local = cached.Settle(remote);
        CacheIndex index = cached.OpenIndex(options.cachePath, "filever.txt");
        t3 = Clock::now();
        if (trusted != nullptr) *trusted = index.Trusted();
        std::vector<std::string_view> flagged;
        flagged.reserve(remote.Size());
        options.addAssetFlag = [&flagged](std::string_view name) { flagged.push_back(name); };
        options.index = &index;
        DigestMemo digests = DigestMemo::Open(options.cachePath, "filever.txt");
        options.digests = &digests;
        if (!CompareVersionFile(options, local, remote, files).Ok()) return -1;
        t4 = Clock::now();
        flags.AddAll(remote.SharedText(), std::move(flagged));
        index.Save();
        digests.Save();
    }
    if (stages != nullptr) {
        stages->read += seconds(t0, t1);
        stages->decode += seconds(t1, t2);
        stages->settle += seconds(t2, t3);
        stages->compare += seconds(t3, t4);
        stages->flag += seconds(t4, Clock::now());
    }
    return static_cast<long>(files.size());
}

// Built once per scenario and variant (the benchmark library calls a benchmark function several times);
// null, with the benchmark skipped, when the cache folder cannot be built.
const Fixture* SharedFixture(benchmark::State& state, int entries, bool changed, int variant) {
    static std::map<std::tuple<int, bool, int>, std::unique_ptr<Fixture>> fixtures;
    auto& slot = fixtures[{entries, changed, variant}];
    if (!slot) slot = std::make_unique<Fixture>(entries, changed);
    if (slot->ready) return slot.get();
    state.SkipWithError("cannot build the cache folder");
    return nullptr;
}

// The changed entries of a list of `entries` that are not held back: what a check must download.
long ChangedWanted(int entries) {
    long wanted = 0;
    for (int i = 0; i < entries; i += 100) wanted += i % 50 == 7 ? 0 : 1;
    return wanted;
}

void BM_VersionCompare(benchmark::State& state, bool changed) {
    const int entries = static_cast<int>(state.range(0));
    const Fixture* shared = SharedFixture(state, entries, changed, 0);
    if (shared == nullptr) return;
    const Fixture& fixture = *shared;
    // Counted once, untimed.
    const long wanted = changed ? ChangedWanted(entries) : 0;

    // A first check records the index, as the boot before this one would have.
    {
        FlaggedBundles flags;
        if (CheckOnce(fixture, fixture.remote, flags) != wanted) {
            state.SkipWithError("the first check decided wrongly");
            return;
        }
    }

    using Clock = std::chrono::steady_clock;
    double hostSeconds = 0, floorSeconds = 0;
    int64_t peak = 0;
    bool wrong = false, allTrusted = true;
    Stages stages;
    std::string cachedText = MakeList(entries, 0);
    for (auto _ : state) {
        // The fetched text is the boot's input: handed to the check, not made by it.
        std::string fetched = fixture.remote;
        FlaggedBundles flags;
        int64_t before = gHeapBytes.load();
        gHeapPeak.store(before);
        auto start = Clock::now();
        bool trusted = false;
        long downloads = CheckOnce(fixture, std::move(fetched), flags, &trusted, &stages);
        allTrusted &= trusted;
        auto middle = Clock::now();
        peak = std::max(peak, gHeapPeak.load() - before);
        // A split makes its views in memory of its own, as the host makes its entries.
        std::vector<std::string_view> fields;
        SplitIntoFields(cachedText, fields);
        SplitIntoFields(fixture.remote, fields);
        benchmark::DoNotOptimize(fields.data());
        auto end = Clock::now();
        wrong |= downloads != wanted;
        hostSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    if (wrong) state.SkipWithError("a check decided wrongly");
    double runs = static_cast<double>(state.iterations());
    skiff::bench::ReportRatio(state, 1, hostSeconds, floorSeconds);
    // The fetched text counts: the check holds it from the start (it is moved in, not copied).
    double texts = static_cast<double>(fixture.remote.size() + cachedText.size());
    state.counters["peak_MB"] = static_cast<double>(peak + static_cast<int64_t>(fixture.remote.size())) / 1048576.0;
    state.counters["peak_vs_texts"] = static_cast<double>(peak + static_cast<int64_t>(fixture.remote.size())) / texts;
    state.counters["downloads"] = static_cast<double>(wanted);
    state.counters["index_trusted"] = allTrusted ? 1 : 0;
    state.counters["read_ns"] = stages.read * 1e9 / runs;
    state.counters["decode_ns"] = stages.decode * 1e9 / runs;
    state.counters["settle_ns"] = stages.settle * 1e9 / runs;
    state.counters["compare_ns"] = stages.compare * 1e9 / runs;
    state.counters["flag_ns"] = stages.flag * 1e9 / runs;
}

// ---- The first check after a download ----
// A boot compares a list with 1 % of its hashes changed, downloads those files (each through a temporary
// file renamed over the cached one) and commits the list; the next boot's check of that same list is
// timed, beside the same floor. "Surveyed": the downloading boot leaves the index as it was, so the next
// check finds the folder changed and surveys it; "Kept": the downloading boot carries its index past its
// own writes (CacheIndexKeeper), so the next check believes it; writer_keep_ns is what that cost the
// downloading boot. Iterations alternate between the two lists.

// The downloading boot, untimed. Returns how many files it downloaded, or -1; `keepSeconds` grows by
// what carrying the index cost it.
long DownloadingBoot(const Fixture& fixture, const std::string& newText, bool keep, double& keepSeconds) {
    using Clock = std::chrono::steady_clock;
    const std::string cachePath = fixture.cache.string() + "/";
    CacheIndexKeeper keeper;
    auto began = Clock::now();
    if (keep) keeper.Begin(cachePath);
    keepSeconds += std::chrono::duration<double>(Clock::now() - began).count();
    CachedList cached = CachedList::Read(fixture.listPath);
    VersionList remote;
    if (!remote.Decode(std::make_shared<const std::string>(newText)).Ok()) return -1;
    const VersionList& local = cached.Settle(remote);
    CacheIndex index = cached.OpenIndex(cachePath, "filever.txt");
    CompareOptions options;
    options.cachePath = cachePath;
    options.openAddAsset = true;
    options.index = &index;
    std::vector<std::string> files;
    if (!CompareVersionFile(options, local, remote, files).Ok()) return -1;
    index.Save();
    auto knowing = Clock::now();
    if (keep) keeper.Know("filever.txt", index, local);
    keepSeconds += std::chrono::duration<double>(Clock::now() - knowing).count();
    for (const std::string& name : files) {
        std::string target = cachePath + name;
        int descriptor = ::open((target + ".download").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        if (descriptor < 0) return -1;
        ::close(descriptor);
        if (::rename((target + ".download").c_str(), target.c_str()) != 0) return -1;
    }
    if (!WriteFileAtomically(fixture.listPath, newText).Ok()) return -1;
    auto sealing = Clock::now();
    if (keep) keeper.Seal({{"filever.txt", fixture.listPath, &remote}});
    keepSeconds += std::chrono::duration<double>(Clock::now() - sealing).count();
    return static_cast<long>(files.size());
}

void BM_VersionCompareAfterDownload(benchmark::State& state, bool keep) {
    const int entries = static_cast<int>(state.range(0));
    const Fixture* shared = SharedFixture(state, entries, true, keep ? 2 : 1);
    if (shared == nullptr) return;
    const Fixture& fixture = *shared;
    const long changedWanted = ChangedWanted(entries);
    const std::string texts[2] = {MakeList(entries, 0), fixture.remote};

    using Clock = std::chrono::steady_clock;
    double hostSeconds = 0, floorSeconds = 0, keepSeconds = 0;
    bool wrong = false, allTrusted = true;
    Stages stages;
    size_t turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string& next = texts[++turn % 2];
        const std::string& before = texts[(turn + 1) % 2];
        wrong |= DownloadingBoot(fixture, next, keep, keepSeconds) != changedWanted;
        state.ResumeTiming();
        FlaggedBundles flags;
        auto start = Clock::now();
        bool trusted = false;
        long downloads = CheckOnce(fixture, next, flags, &trusted, &stages);
        allTrusted &= trusted;
        auto middle = Clock::now();
        std::vector<std::string_view> fields;
        SplitIntoFields(before, fields);
        SplitIntoFields(next, fields);
        benchmark::DoNotOptimize(fields.data());
        auto end = Clock::now();
        wrong |= downloads != 0;
        hostSeconds += std::chrono::duration<double>(middle - start).count();
        floorSeconds += std::chrono::duration<double>(end - middle).count();
    }
    if (wrong) state.SkipWithError("a check decided wrongly");
    double runs = static_cast<double>(state.iterations());
    skiff::bench::ReportRatio(state, 1, hostSeconds, floorSeconds);
    state.counters["downloaded"] = static_cast<double>(changedWanted);
    state.counters["index_trusted"] = allTrusted ? 1 : 0;
    state.counters["compare_ns"] = stages.compare * 1e9 / runs;
    state.counters["read_ns"] = stages.read * 1e9 / runs;
    // Not in the ratio: what the downloading boot spent carrying the index (journal, knowledge, seal).
    state.counters["writer_keep_ns"] = keepSeconds * 1e9 / runs;
}

void BM_VersionCompareEqualAfterDownloadSurveyed(benchmark::State& state) {
    BM_VersionCompareAfterDownload(state, false);
}
void BM_VersionCompareEqualAfterDownloadKept(benchmark::State& state) { BM_VersionCompareAfterDownload(state, true); }

// A fixed count: each timed check needs a downloading boot before it, which at 500,000 entries takes far
// longer than the check.
BENCHMARK(BM_VersionCompareEqualAfterDownloadSurveyed)
    ->Arg(20'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(BM_VersionCompareEqualAfterDownloadKept)
    ->Arg(20'000)
    ->Arg(500'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

void BM_VersionCompareEqual(benchmark::State& state) { BM_VersionCompare(state, false); }
void BM_VersionCompareChanged(benchmark::State& state) { BM_VersionCompare(state, true); }

BENCHMARK(BM_VersionCompareEqual)->Arg(20'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_VersionCompareChanged)->Arg(20'000)->Arg(500'000)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
