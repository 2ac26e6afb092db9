// The cache index carried past the host's own writes: a check that downloads files and commits its list
// leaves an index the next check believes at once, and whatever anyone else changes in the folder, while
// the host writes or right after it sealed the folder, the next check decides exactly what a fresh survey
// decides.
#include "host/boot/CacheIndexKeeper.h"
#include "host/boot/CachedList.h"
#include "host/boot/PartFile.h"
#include "host/boot/VersionCompare.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

bool CanJournal(const fs::path& folder) { return CacheJournal::Start(folder.string() + "/").Watching(); }

TEST(CacheJournal, SeesEveryoneAndItsSealShowsAnyLaterChange) {
    ScratchFolder root;
    const fs::path cache = root / "cache";
    root.Write("cache/kept", "k");
    root.Write("cache/old", "o");
    if (!CanJournal(cache)) GTEST_SKIP() << "no journal on this file system";

    CacheJournal journal = CacheJournal::Start(cache.string() + "/");
    root.Write("cache/new", "n");
    fs::remove(cache / "old");
    fs::rename(cache / "new", cache / "renamed");
    root.Write("cache/sub/below", "b"); // inside a subfolder: only the subfolder's own name is an event here
    ASSERT_TRUE(journal.SawAnything());
    std::optional<CacheJournal::Sealed> sealed = journal.Seal();
    ASSERT_TRUE(sealed.has_value());
    for (const char* name : {"new", "old", "renamed", "sub"}) EXPECT_TRUE(sealed->Touched(name)) << name;
    EXPECT_FALSE(sealed->Touched("kept"));
    EXPECT_FALSE(sealed->Touched("below"));
    EXPECT_EQ(IdentityOfPath(cache.string()), sealed->folder) << "the stamp holds while nothing changes";

    // Each change right after the seal, within the same second, leaves the folder unlike the sealed one.
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"file added", [&] { root.Write("cache/added", "a"); }},
        {"file removed", [&] { fs::remove(cache / "kept"); }},
        {"file replaced by a rename",
         [&] {
             root.Write("x.tmp", "r");
             fs::rename(root / "x.tmp", cache / "renamed");
         }},
        {"folder added", [&] { fs::create_directory(cache / "dir"); }},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        CacheJournal again = CacheJournal::Start(cache.string() + "/");
        std::optional<CacheJournal::Sealed> before = again.Seal();
        ASSERT_TRUE(before.has_value());
        edit();
        EXPECT_NE(IdentityOfPath(cache.string()), before->folder);
    }

    // A folder moved away and replaced while watched cannot be vouched for.
    CacheJournal moved = CacheJournal::Start(cache.string() + "/");
    fs::rename(cache, root / "elsewhere");
    fs::create_directory(cache);
    EXPECT_FALSE(moved.Seal().has_value());
}

// A cache of entries b0..b9 with a cached list inside the folder, as the boot keeps it. A "download" run
// writes two changed files through temporary files and commits the new list, as a check does.
class CacheIndexKeeperTest : public ::testing::Test {
protected:
    CacheIndexKeeperTest() {
        for (int i = 0; i < 10; ++i) {
            std::string name = i == 9 ? "sub/b9.u3dres" : "b" + std::to_string(i) + ".u3dres";
            mOldText += name + "|h" + std::to_string(i) + "|1\n";
            // b1 changes on the server; b3 is new there.
            mNewText += name + "|" + (i == 1 || i == 3 ? "n" : "h") + std::to_string(i) + "|1\n";
            if (i != 3 && i != 5) mRoot.Write("cache/" + name, "x");
        }
        mRoot.Write("cache/filever.txt", mOldText);
    }

    std::string CachePath() const { return (mRoot / "cache").string() + "/"; }
    std::string ListPath() const { return CachePath() + "filever.txt"; }

    CompareOptions Options() const {
        CompareOptions options;
        options.cachePath = CachePath();
        options.threads = 1;
        return options;
    }

    // The writing check: compares the server's list with the cache, downloads what differs (the MD5 of
    // the cached files never matches), commits the list and seals. `during` runs between two downloads.
    void DownloadingCheck(const std::function<void()>& during) {
        CacheIndexKeeper keeper;
        keeper.Begin(CachePath());
        CachedList cached = CachedList::Read(ListPath());
        VersionList remote;
        ASSERT_TRUE(remote.Decode(mNewText).Ok());
        const VersionList& local = cached.Settle(remote);
        CacheIndex index = cached.OpenIndex(CachePath(), "filever.txt");
        CompareOptions options = Options();
        options.index = &index;
        std::vector<std::string> files;
        ASSERT_TRUE(CompareVersionFile(options, local, remote, files).Ok());
        index.Save();
        keeper.Know("filever.txt", index, local);
        ASSERT_EQ(files, (std::vector<std::string>{"b1.u3dres", "b3.u3dres", "b5.u3dres"}));
        for (size_t i = 0; i < files.size(); ++i) {
            if (i == 1) during();
            mRoot.Write("cache/" + files[i] + ".download", "downloaded");
            fs::rename(CachePath() + files[i] + ".download", CachePath() + files[i]);
        }
        ASSERT_TRUE(WriteFileAtomically(ListPath(), mNewText).Ok());
        keeper.Seal({{"filever.txt", ListPath(), &remote}});
    }

    // The next check, as the boot runs it over an unchanged server list: the saved index when it
    // decides, the full comparison otherwise. `believed`: the saved index was trusted.
    std::vector<std::string> NextCheck(bool* believed = nullptr) {
        CachedList cached = CachedList::Read(ListPath());
        VersionList remote;
        EXPECT_TRUE(remote.Decode(mNewText).Ok());
        EXPECT_TRUE(cached.SameText(mNewText));
        CacheIndex saved = cached.OpenSavedIndex(CachePath(), "filever.txt");
        if (believed != nullptr) *believed = saved.Trusted();
        std::vector<std::string_view> names;
        if (CompareUnchangedVersionFile(Options(), mNewText, saved, &names)) return {};
        const VersionList& local = cached.Settle(remote);
        CacheIndex index = cached.OpenIndex(CachePath(), "filever.txt");
        CompareOptions options = Options();
        options.index = &index;
        std::vector<std::string> files;
        EXPECT_TRUE(CompareVersionFile(options, local, remote, files).Ok());
        return files;
    }
    // What a fresh survey decides: no index at all.
    std::vector<std::string> FreshSurvey() {
        VersionList remote;
        EXPECT_TRUE(remote.Decode(mNewText).Ok());
        std::vector<std::string> files;
        EXPECT_TRUE(CompareVersionFile(Options(), remote, remote, files).Ok());
        return files;
    }

    ScratchFolder mRoot;
    std::string mOldText, mNewText;
};

TEST_F(CacheIndexKeeperTest, EditsWhileTheHostWritesOrRightAfterGiveTheResultOfAFreshSurvey) {
    if (!CanJournal(mRoot / "cache")) GTEST_SKIP() << "no journal on this file system";
    const fs::path cache = mRoot / "cache";
    struct Case {
        const char* edit;
        bool whileWriting; // else right after the seal
        std::function<void()> apply;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", false, [] {}, {}},
        {"cached file removed while writing", true, [&] { fs::remove(cache / "b0.u3dres"); }, {"b0.u3dres"}},
        {"cached file removed after", false, [&] { fs::remove(cache / "b2.u3dres"); }, {"b2.u3dres"}},
        {"downloaded file removed after", false, [&] { fs::remove(cache / "b1.u3dres"); }, {"b1.u3dres"}},
        {"file replaced by a folder while writing",
         true,
         [&] {
             fs::remove(cache / "b4.u3dres");
             fs::create_directory(cache / "b4.u3dres");
         },
         {"b4.u3dres"}},
        {"file replaced by a rename after",
         false,
         [&] {
             mRoot.Write("moved", "m");
             fs::rename(mRoot / "moved", cache / "b6.u3dres");
         },
         {}},
        {"file replaced by a link to nothing after",
         false,
         [&] {
             fs::remove(cache / "b7.u3dres");
             fs::create_symlink(mRoot / "nowhere", cache / "b7.u3dres");
         },
         {"b7.u3dres"}},
        {"file in a subfolder removed after",
         false,
         [&] { fs::remove(cache / "sub" / "b9.u3dres"); },
         {"sub/b9.u3dres"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.edit);
        DownloadingCheck(test.whileWriting ? test.apply : [] {});
        if (!test.whileWriting) test.apply();
        bool believed = false;
        std::vector<std::string> next = NextCheck(&believed);
        EXPECT_EQ(next, test.expected);
        EXPECT_EQ(FreshSurvey(), test.expected);
        // With nothing changed behind its back, the index the writing check left is believed at once.
        if (std::string_view(test.edit) == "nothing") {
            EXPECT_TRUE(believed);
        }
        // Back to the old state for the next case: the server's first list and the files it describes.
        for (const char* name : {"b0", "b1", "b2", "b4", "b6", "b7"}) {
            fs::remove_all(cache / (std::string(name) + ".u3dres"));
            mRoot.Write("cache/" + std::string(name) + ".u3dres", "x");
        }
        mRoot.Write("cache/sub/b9.u3dres", "x");
        fs::remove(cache / "b3.u3dres");
        fs::remove(cache / "b5.u3dres");
        mRoot.Write("cache/filever.txt", mOldText);
    }
}

} // namespace
} // namespace skiff::host
