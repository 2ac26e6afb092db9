// The cache index against a real folder edited behind the host's back: whatever is removed, added or
// replaced after the index was recorded, the comparison decides exactly what a comparison without the
// index decides; and an index is believed only while the folder and the cached list are as recorded.
#include "host/boot/CacheIndex.h"
#include "host/boot/VersionCompare.h"

#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

// An hour back: long settled for the index, as a cache folder is between two boots.
void SettleFolder(const fs::path& folder) {
    timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

class CacheIndexTest : public ::testing::Test {
protected:
    CacheIndexTest() {
        // Entries 0..7; the even ones are cached. Entry 7 lives in a subfolder, which the index never
        // vouches for.
        for (int i = 0; i < 8; ++i) {
            std::string name = i == 7 ? "sub/b7.u3dres" : "b" + std::to_string(i) + ".u3dres";
            mText += name + "|h" + std::to_string(i) + "|1\n";
            if (i % 2 == 0 || i == 7) mCache.Write("cache/" + name, "x");
        }
        mListPath = mCache.Write("filever.txt", mText).string();
        EXPECT_TRUE(DecodeVersionFile(mText, mList).Ok());
        SettleFolder(CacheFolder());
    }

    fs::path CacheFolder() const { return mCache / "cache"; }

    CompareOptions Options(CacheIndex* index) const {
        CompareOptions options;
        options.cachePath = CacheFolder().string() + "/";
        options.threads = 1;
        options.index = index;
        return options;
    }

    // One check as the boot runs it with an index: open, compare the equal lists, record.
    std::vector<std::string> CheckWithIndex(bool* trusted = nullptr) {
        CacheIndex index = CacheIndex::Open(Options(nullptr).cachePath, "filever.txt", *IdentityOfPath(mListPath),
                                            mList.Size(), mList.Clean());
        if (trusted != nullptr) *trusted = index.Trusted();
        std::vector<std::string> files;
        EXPECT_TRUE(CompareVersionFile(Options(&index), mList, mList, files).Ok());
        index.Save();
        return files;
    }
    std::vector<std::string> CheckWithoutIndex() {
        std::vector<std::string> files;
        EXPECT_TRUE(CompareVersionFile(Options(nullptr), mList, mList, files).Ok());
        return files;
    }

    ScratchFolder mCache;
    std::string mText;
    std::string mListPath;
    VersionList mList;
};

TEST_F(CacheIndexTest, EditsBehindTheHostsBackGiveTheResultOfAFreshSurvey) {
    const fs::path cache = CacheFolder();
    struct Case {
        const char* edit;
        std::function<void()> apply;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"nothing", [] {}, {"b1.u3dres", "b3.u3dres", "b5.u3dres"}},
        {"cached file removed",
         [&] { fs::remove(cache / "b2.u3dres"); },
         {"b1.u3dres", "b2.u3dres", "b3.u3dres", "b5.u3dres"}},
        {"missing file added", [&] { mCache.Write("cache/b3.u3dres", "y"); }, {"b1.u3dres", "b2.u3dres", "b5.u3dres"}},
        {"file replaced by a rename",
         [&] {
             mCache.Write("cache/b0.new", "z");
             fs::rename(cache / "b0.new", cache / "b0.u3dres");
         },
         {"b1.u3dres", "b2.u3dres", "b5.u3dres"}},
        {"file replaced by a folder",
         [&] {
             fs::remove(cache / "b4.u3dres");
             fs::create_directory(cache / "b4.u3dres");
         },
         {"b1.u3dres", "b2.u3dres", "b4.u3dres", "b5.u3dres"}},
        {"file in a subfolder removed",
         [&] { fs::remove(cache / "sub" / "b7.u3dres"); },
         {"b1.u3dres", "b2.u3dres", "b4.u3dres", "b5.u3dres", "sub/b7.u3dres"}},
        {"file linked to a target elsewhere",
         [&] {
             mCache.Write("target", "t");
             fs::create_symlink(mCache / "target", cache / "b5.u3dres");
         },
         {"b1.u3dres", "b2.u3dres", "b4.u3dres", "sub/b7.u3dres"}},
        {"link target removed",
         [&] { fs::remove(mCache / "target"); },
         {"b1.u3dres", "b2.u3dres", "b4.u3dres", "b5.u3dres", "sub/b7.u3dres"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.edit);
        // Recorded, then believed, before the edit; and settled again after it, as the next boot finds it.
        CheckWithIndex();
        bool trusted = false;
        EXPECT_EQ(CheckWithIndex(&trusted), CheckWithoutIndex());
        EXPECT_TRUE(trusted);
        test.apply();
        SettleFolder(cache);
        EXPECT_EQ(CheckWithIndex(), test.expected);
        EXPECT_EQ(CheckWithoutIndex(), test.expected);
    }
}

TEST_F(CacheIndexTest, IndexIsBelievedOnlyForTheSettledFolderAndTheListItWasTakenFor) {
    CheckWithIndex();
    bool trusted = false;
    CheckWithIndex(&trusted);
    ASSERT_TRUE(trusted);

    // A list rewritten with the same bytes is another file: the index is not tied to it.
    ASSERT_TRUE(fs::remove(mListPath));
    mCache.Write("filever.txt", mText);
    CheckWithIndex(&trusted);
    EXPECT_FALSE(trusted);
    CheckWithIndex(&trusted);
    EXPECT_TRUE(trusted);

    // A folder changed a moment ago may change again within the same timestamp: no index is recorded
    // until it has settled.
    mCache.Write("cache/unlisted", "u");
    for (int check = 0; check < 2; ++check) {
        CheckWithIndex(&trusted);
        EXPECT_FALSE(trusted);
    }
    SettleFolder(CacheFolder());
    CheckWithIndex(&trusted);
    EXPECT_FALSE(trusted);
    CheckWithIndex(&trusted);
    EXPECT_TRUE(trusted);

    // A damaged index file is ignored, not believed.
    const std::string indexPath = CacheFolder().string() + ".filever.txt.index";
    fs::resize_file(indexPath, fs::file_size(indexPath) - 1);
    CheckWithIndex(&trusted);
    EXPECT_FALSE(trusted);
}

// An unchanged list over a fully cached folder is decided from its text and the saved index alone; every
// edit that could change the outcome makes that shortcut decline, and whenever it decides, it decides what
// the full comparison decides.
TEST(CacheIndexShortcut, DecidesOnlyWhatTheFullComparisonDecides) {
    ScratchFolder root;
    const fs::path cache = root / "cache";
    std::string text;
    for (const char* name : {"a.u3dres", "b_addast.u3dres", "c.u3dres", "lua32x.u3dres", "sub/d.u3dres"}) {
        text += std::string(name) + "|h|1\n";
        // The add-asset bundle stays uncached: held back, it is not looked at.
        if (std::string_view(name) != "b_addast.u3dres") root.Write("cache/" + std::string(name), "x");
    }
    std::string listPath = root.Write("filever.txt", text).string();
    SettleFolder(cache);

    CompareOptions options;
    options.cachePath = cache.string() + "/";
    options.threads = 1;
    options.openAddAsset = true;
    struct Outcome {
        std::vector<std::string> files;
        std::vector<std::string> flagged;
    };
    // The boot's full path, which records the index.
    auto full = [&](const CompareOptions& base) {
        VersionList list;
        EXPECT_TRUE(DecodeVersionFile(text, list).Ok());
        CacheIndex index =
            CacheIndex::Open(base.cachePath, "filever.txt", *IdentityOfPath(listPath), list.Size(), list.Clean());
        Outcome outcome;
        CompareOptions use = base;
        use.index = &index;
        use.addAssetFlag = [&](std::string_view name) { outcome.flagged.emplace_back(name); };
        EXPECT_TRUE(CompareVersionFile(use, list, list, outcome.files).Ok());
        index.Save();
        return outcome;
    };
    // The shortcut: nullopt when it declines.
    auto shortcut = [&](const CompareOptions& use) -> std::optional<std::vector<std::string>> {
        CacheIndex saved = CacheIndex::OpenSaved(use.cachePath, "filever.txt", *IdentityOfPath(listPath));
        std::vector<std::string_view> names{"left before"};
        if (!CompareUnchangedVersionFile(use, text, saved, &names)) {
            EXPECT_EQ(names.size(), 1u) << "a declining shortcut flags nothing";
            return std::nullopt;
        }
        return std::vector<std::string>(names.begin() + 1, names.end());
    };

    // Recorded twice (the second check finds the index trusted), then decided by the shortcut.
    full(options);
    full(options);
    auto decided = shortcut(options);
    ASSERT_TRUE(decided.has_value());
    Outcome expected = full(options);
    EXPECT_TRUE(expected.files.empty());
    EXPECT_EQ(*decided, expected.flagged);
    EXPECT_EQ(*decided, (std::vector<std::string>{"a.u3dres", "c.u3dres", "sub/d.u3dres"}));

    struct Case {
        const char* edit;
        std::function<void()> apply;
        std::function<void()> undo;
        CompareOptions use;
        bool downloads; // what the full comparison then says
    };
    CompareOptions releasing = options;
    releasing.downAddAssetState = 2;
    const std::vector<Case> cases = {
        {"cached file removed", [&] { fs::remove(cache / "a.u3dres"); }, [&] { root.Write("cache/a.u3dres", "x"); },
         options, true},
        // The folder's times do not change: the index is still believed, and must not answer for it.
        {"file in a subfolder removed", [&] { fs::remove(cache / "sub" / "d.u3dres"); },
         [&] { root.Write("cache/sub/d.u3dres", "x"); }, options, true},
        {"file in a subfolder replaced by a folder",
         [&] {
             fs::remove(cache / "sub" / "d.u3dres");
             fs::create_directory(cache / "sub" / "d.u3dres");
         },
         [&] {
             fs::remove(cache / "sub" / "d.u3dres");
             root.Write("cache/sub/d.u3dres", "x");
         },
         options, true},
        {"list rewritten with the same bytes", [&] { root.Write("filever.txt", text); }, [] {}, options, false},
        {"held-back bundles released", [] {}, [] {}, releasing, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.edit);
        test.apply();
        SettleFolder(cache);
        EXPECT_FALSE(shortcut(test.use).has_value());
        EXPECT_EQ(!full(test.use).files.empty(), test.downloads);
        test.undo();
        SettleFolder(cache);
        full(options);
        full(options);
        ASSERT_TRUE(shortcut(options).has_value());
    }

    // A folder changed a moment ago: not believed until it has settled and been surveyed again.
    root.Write("cache/unlisted", "u");
    full(options);
    EXPECT_FALSE(shortcut(options).has_value());

    // A list with a refused line leaves a log line each time it is decoded: never decided from its text.
    text += "../escape|h|1\n";
    listPath = root.Write("filever.txt", text).string();
    SettleFolder(cache);
    full(options);
    full(options);
    EXPECT_FALSE(shortcut(options).has_value());
}

} // namespace
} // namespace skiff::host
