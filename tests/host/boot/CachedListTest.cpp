// The cached list against its saved index: its text is only split while the index vouches for that very
// file, settled; a list edited behind the host's back, even with its size kept, is decoded in full, and
// every check decides what a check without any index decides.
#include "host/boot/CachedList.h"
#include "host/boot/CacheIndex.h"
#include "host/boot/VersionCompare.h"

#include "engine/io/Log.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

const std::string CACHED_TEXT = "a.u3dres|h1|1\nb.u3dres|h2|1\nc.u3dres|h3|1\n";
// One hash changed: the cached list must be decoded (or split) to compare the two.
const std::string REMOTE_TEXT = "a.u3dres|h1|1\nb.u3dres|h2-new|1\nc.u3dres|h3|1\n";

struct Outcome {
    std::vector<std::string> files;
    std::vector<std::string> cachedNames;
    bool cachedSorted = false;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
    out << "files:";
    for (const auto& file : outcome.files) out << " " << file;
    out << "; cached:";
    for (const auto& name : outcome.cachedNames) out << " " << name;
    return out << (outcome.cachedSorted ? " (sorted)" : " (unsorted)");
}

// A cache folder holding the cached list and a file for each of its entries.
class CacheUnderTest {
public:
    CacheUnderTest(const ScratchFolder& root, const std::string& name) : mFolder(root / name) {
        for (const char* file : {"a.u3dres", "b.u3dres", "c.u3dres"}) root.Write(name + "/" + file, "x");
        root.Write(name + "/filever.txt", CACHED_TEXT);
        Settle();
    }

    std::string CachePath() const { return mFolder.string() + "/"; }
    std::string ListPath() const { return (mFolder / "filever.txt").string(); }

    // An hour back, as a cache folder is between two boots: its index can be recorded and believed.
    void Settle() const {
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, mFolder.c_str(), times, 0), 0);
    }

    CompareOptions Options() const {
        CompareOptions options;
        options.cachePath = CachePath();
        options.threads = 1;
        return options;
    }

    // One check as the boot runs it for a changed list: read, settle, open the index, compare, record.
    Outcome Check() const {
        CachedList cached = CachedList::Read(ListPath());
        VersionList remote;
        EXPECT_TRUE(remote.Decode(REMOTE_TEXT).Ok());
        const VersionList& local = cached.Settle(remote);
        CacheIndex index = cached.OpenIndex(CachePath(), "filever.txt");
        CompareOptions options = Options();
        options.index = &index;
        Outcome outcome;
        EXPECT_TRUE(CompareVersionFile(options, local, remote, outcome.files).Ok());
        index.Save();
        for (const auto& entry : local) outcome.cachedNames.emplace_back(entry.name);
        outcome.cachedSorted = local.Sorted();
        return outcome;
    }

    // The same check from the list file's bytes alone, with no index: what the check must decide.
    Outcome CheckWithoutIndex() const {
        std::string text;
        if (auto identity = IdentityOfPath(ListPath())) {
            text.resize(identity->size);
            int descriptor = ::open(ListPath().c_str(), O_RDONLY);
            EXPECT_EQ(::read(descriptor, text.data(), text.size()), static_cast<ssize_t>(text.size()));
            ::close(descriptor);
        }
        VersionList local, remote;
        if (!local.Decode(text).Ok()) local = VersionList();
        EXPECT_TRUE(remote.Decode(REMOTE_TEXT).Ok());
        Outcome outcome;
        EXPECT_TRUE(CompareVersionFile(Options(), local, remote, outcome.files).Ok());
        for (const auto& entry : local) outcome.cachedNames.emplace_back(entry.name);
        outcome.cachedSorted = local.Sorted();
        return outcome;
    }

    std::optional<size_t> Vouched() const {
        auto identity = IdentityOfPath(ListPath());
        return identity ? CacheIndex::VouchedEntries(CachePath(), "filever.txt", *identity) : std::nullopt;
    }

    // Overwrites bytes of the list in place: the same file, the same size, new times.
    void Overwrite(size_t offset, std::string_view bytes) const {
        int descriptor = ::open(ListPath().c_str(), O_WRONLY);
        ASSERT_GE(descriptor, 0);
        EXPECT_EQ(::pwrite(descriptor, bytes.data(), bytes.size(), static_cast<off_t>(offset)),
                  static_cast<ssize_t>(bytes.size()));
        ::close(descriptor);
    }

private:
    fs::path mFolder;
};

TEST(CachedList, SplitIsBelievedOnlyForTheSettledListFileItWasVouchedFor) {
    ScratchFolder root;
    engine::LogCapture log;
    struct Case {
        const char* edit;
        std::function<void(const CacheUnderTest&)> apply;
    };
    const size_t lineB = CACHED_TEXT.find("b.u3dres");
    const size_t lineC = CACHED_TEXT.find("c.u3dres");
    const std::vector<Case> cases = {
        {"nothing", [](const CacheUnderTest&) {}},
        {"a name made unsafe", [&](const CacheUnderTest& cache) { cache.Overwrite(lineC, "/c.u3dre"); }},
        {"two lines swapped",
         [&](const CacheUnderTest& cache) {
             cache.Overwrite(0, CACHED_TEXT.substr(lineB, lineC - lineB) + CACHED_TEXT.substr(0, lineB));
         }},
        {"a size made no number", [&](const CacheUnderTest& cache) { cache.Overwrite(lineB - 2, "x"); }},
        {"a name repeated", [&](const CacheUnderTest& cache) { cache.Overwrite(lineB, "a"); }},
        {"the same bytes written to a new file",
         [&](const CacheUnderTest& cache) {
             std::string moved = cache.ListPath() + ".new";
             fs::copy_file(cache.ListPath(), moved);
             fs::rename(moved, cache.ListPath());
             cache.Settle();
         }},
    };
    std::vector<std::unique_ptr<CacheUnderTest>> caches;
    for (size_t i = 0; i < cases.size(); ++i)
        caches.push_back(std::make_unique<CacheUnderTest>(root, "cache" + std::to_string(i)));

    // A list written a moment before the index was taken may still change within the same timestamp: the
    // index records its folder, but does not vouch for the list until the list has settled.
    for (const auto& cache : caches) {
        EXPECT_EQ(cache->Check(), cache->CheckWithoutIndex());
        EXPECT_EQ(cache->Vouched(), std::nullopt);
    }
    std::this_thread::sleep_for(std::chrono::nanoseconds(CacheIndex::SETTLED_NS) + std::chrono::milliseconds(200));
    for (const auto& cache : caches) {
        EXPECT_EQ(cache->Check(), cache->CheckWithoutIndex());
        EXPECT_EQ(cache->Vouched(), 3u);
    }

    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].edit);
        const CacheUnderTest& cache = *caches[i];
        cases[i].apply(cache);
        const bool edited = i != 0;
        EXPECT_EQ(cache.Vouched().has_value(), !edited);
        const Outcome expected = cache.CheckWithoutIndex();
        EXPECT_EQ(cache.Check(), expected);
        EXPECT_EQ(cache.Check(), expected);
    }
    // The edits that matter reached the outcome: refused, unordered, dropped, rejected.
    EXPECT_EQ(caches[1]->Check().cachedNames, (std::vector<std::string>{"a.u3dres", "b.u3dres"}));
    EXPECT_FALSE(caches[2]->Check().cachedSorted);
    EXPECT_EQ(caches[3]->Check().files, (std::vector<std::string>{"a.u3dres", "b.u3dres", "c.u3dres"}));
    EXPECT_TRUE(caches[4]->Check().cachedNames.empty());
    EXPECT_TRUE(log.Contains("refused: unsafe name"));
}

} // namespace
} // namespace skiff::host
