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
        CacheIndex index =
            CacheIndex::Open(Options(nullptr).cachePath, "filever.txt", *IdentityOfPath(mListPath), mList.Size());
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

} // namespace
} // namespace skiff::host
