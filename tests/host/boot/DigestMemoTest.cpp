// The digest memo against real files edited behind the host's back: a file rewritten with the same size
// and its modification time put back, or replaced by a rename, is read again, and every comparison with
// the memo decides what one without it decides.
#include "host/boot/DigestMemo.h"
#include "host/boot/VersionCompare.h"

#include "engine/crypto/Digest.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::ScratchFolder;

const std::string OLD_CONTENT = "aaaaaaaa";
const std::string NEW_CONTENT = "bbbbbbbb"; // the same size

// Writes `bytes` over the file in place and puts its modification time back: only the status-change
// time tells that it changed.
void RewriteKeepingTime(const fs::path& file, const std::string& bytes) {
    struct stat before;
    ASSERT_EQ(::stat(file.c_str(), &before), 0);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class DigestMemoTest : public ::testing::Test {
protected:
    DigestMemoTest() {
        // The cached list vouches for no file, so each is checked by its MD5; the remote list wants the
        // old content everywhere but in f4.
        std::string cachedText, remoteText;
        for (int i = 0; i < 5; ++i) {
            std::string name = "f" + std::to_string(i) + ".u3dres";
            mCache.Write("cache/" + name, OLD_CONTENT);
            cachedText += name + "|0123456789abcdef0123456789abcdef|8\n";
            remoteText += name + "|" + engine::Md5Hex(i == 4 ? NEW_CONTENT : OLD_CONTENT) + "|8\n";
        }
        EXPECT_TRUE(DecodeVersionFile(cachedText, mCached).Ok());
        EXPECT_TRUE(DecodeVersionFile(remoteText, mRemote).Ok());
    }

    fs::path Cache() const { return mCache / "cache"; }
    std::string CachePath() const { return Cache().string() + "/"; }

    std::vector<std::string> Check(DigestMemo* memo) const {
        CompareOptions options;
        options.cachePath = CachePath();
        options.threads = 2;
        options.digests = memo;
        std::vector<std::string> files;
        EXPECT_TRUE(CompareVersionFile(options, mCached, mRemote, files).Ok());
        return files;
    }
    std::vector<std::string> CheckWithSavedMemo() const {
        DigestMemo memo = DigestMemo::Open(CachePath(), "filever.txt");
        std::vector<std::string> files = Check(&memo);
        memo.Save();
        return files;
    }
    bool Remembered(const std::string& name) const {
        DigestMemo memo = DigestMemo::Open(CachePath(), "filever.txt");
        std::optional<FileIdentity> identity = IdentityOfPath((Cache() / name).string());
        return identity && memo.Find(name, *identity) != nullptr;
    }

    ScratchFolder mCache;
    VersionList mCached, mRemote;
};

TEST_F(DigestMemoTest, FilesEditedBehindTheHostsBackAreHashedAgain) {
    // A digest is remembered only for a file that had settled: wait until these have.
    std::this_thread::sleep_for(std::chrono::nanoseconds(CacheIndex::SETTLED_NS) + std::chrono::milliseconds(200));
    ASSERT_EQ(CheckWithSavedMemo(), std::vector<std::string>{"f4.u3dres"});
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Remembered("f" + std::to_string(i) + ".u3dres")) << i;
    // Believed while nothing changed.
    EXPECT_EQ(CheckWithSavedMemo(), std::vector<std::string>{"f4.u3dres"});

    RewriteKeepingTime(Cache() / "f0.u3dres", NEW_CONTENT);
    {
        struct stat original;
        ASSERT_EQ(::stat((Cache() / "f1.u3dres").c_str(), &original), 0);
        mCache.Write("cache/f1.new", NEW_CONTENT);
        timespec times[2] = {original.st_atim, original.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Cache() / "f1.new").c_str(), times, 0), 0);
        fs::rename(Cache() / "f1.new", Cache() / "f1.u3dres");
    }
    {
        timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (Cache() / "f2.u3dres").c_str(), times, 0), 0);
    }
    RewriteKeepingTime(Cache() / "f4.u3dres", NEW_CONTENT);

    const std::vector<std::string> expected = {"f0.u3dres", "f1.u3dres"};
    EXPECT_EQ(Check(nullptr), expected);
    EXPECT_EQ(CheckWithSavedMemo(), expected);
    // The edited files changed just now, so what was read of them is not remembered; f3 still is.
    EXPECT_FALSE(Remembered("f0.u3dres"));
    EXPECT_TRUE(Remembered("f3.u3dres"));
    EXPECT_EQ(CheckWithSavedMemo(), expected);
}

TEST_F(DigestMemoTest, DamagedOrForeignMemoFilesAreIgnored) {
    const fs::path memoFile = mCache / "cache.filever.txt.digests";
    const std::vector<std::string> expected = {"f4.u3dres"};
    for (const std::string& bytes : {std::string(), std::string("SKDGST01"),
                                     std::string("SKDGST01\x05\0\0\0\0\0\0\0", 16), std::string(4096, '\xff')}) {
        mCache.Write("cache.filever.txt.digests", bytes);
        EXPECT_EQ(CheckWithSavedMemo(), expected);
    }
    // A name pointing at a memo that is a folder: no memo, same decisions.
    fs::remove(memoFile);
    fs::create_directory(memoFile);
    EXPECT_EQ(CheckWithSavedMemo(), expected);
}

TEST(DigestMemoSettled, OnlyFilesUnchangedForTwoSecondsBeforeHashingAreRemembered) {
    constexpr int64_t START = 100'000'000'000;
    struct Case {
        int64_t changedNs, statusNs;
        bool settled;
    };
    const Case cases[] = {
        {START - CacheIndex::SETTLED_NS, START - CacheIndex::SETTLED_NS, true},
        {START - CacheIndex::SETTLED_NS, START - CacheIndex::SETTLED_NS + 1, false}, // status changed late
        {START - CacheIndex::SETTLED_NS + 1, START - 10 * CacheIndex::SETTLED_NS, false},
        {START - 3600'000'000'000, START + 1, false},                           // changed after the hashing began
        {START + 3600'000'000'000, START - 10 * CacheIndex::SETTLED_NS, false}, // a time in the future
    };
    for (const Case& test : cases) {
        FileIdentity identity;
        identity.changedNs = test.changedNs;
        identity.statusNs = test.statusNs;
        EXPECT_EQ(DigestMemo::Settled(identity, START), test.settled) << test.changedNs << " " << test.statusNs;
    }
}

} // namespace
} // namespace skiff::host
