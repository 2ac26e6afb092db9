// The three comparisons against a real cache folder: the decision table of the main comparison, the
// word-size and add-asset filters, MD5 checks, unreadable cached files, and the threaded survey giving
// the same answer as one thread.
#include "host/boot/VersionCompare.h"

#include "engine/crypto/Digest.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

using test::ScratchFolder;

// Runs the comparisons over version lists decoded from text and a scratch cache folder, and checks
// which names come out for download and which are flagged on the way. Line and Decoded build the
// lists, Cache puts files in the folder, and Options points a comparison at that folder and
// collects flagged names in mFlagged. Results are appended to the caller's vector, so tests that
// compare more than once clear it or use a new one, and do the same for mFlagged where flags
// matter.
VersionList Decoded(const std::string& text) {
    VersionList list;
    EXPECT_TRUE(DecodeVersionFile(text, list).Ok());
    return list;
}

// The size is 1 whatever the cached file holds; the outcomes expected below turn on names, hashes
// and the files present, not on sizes.
std::string Line(const std::string& name, const std::string& hash) { return name + "|" + hash + "|1\n"; }

class VersionCompareTest : public ::testing::Test {
protected:
    // The defaults describe a 64-bit host with the add-asset set off, so a test names only what it
    // changes.
    CompareOptions Options(bool openAddAsset = false, int64_t state = 0) {
        CompareOptions options;
        options.cachePath = mCache.Path().string() + "/";
        options.openAddAsset = openAddAsset;
        options.downAddAssetState = state;
        options.is32Bit = false;
        // The callback holds a pointer to the fixture and appends to a plain vector without a
        // lock, so the options must not outlive the test and the calls must not overlap.
        options.addAssetFlag = [this](std::string_view name) { mFlagged.emplace_back(name); };
        return options;
    }
    // A cached file and the MD5 of its bytes.
    std::string Cache(const std::string& name, const std::string& bytes) {
        mCache.Write(name, bytes);
        return engine::Md5Hex(std::string_view(bytes));
    }

    ScratchFolder mCache;
    std::vector<std::string> mFlagged;
};

TEST_F(VersionCompareTest, MainComparisonFollowsTheDecisionTable) {
    const std::string wrong = std::string(32, '0');
    Cache("ui_addast_1.u3dres", "held");
    // Kept although its bytes hash to something else: both lists carry the text "listed", and
    // equal list entries settle the matter before any MD5 is computed.
    Cache("vouched.u3dres", "bytes that do not match the hash");
    std::string hashedEqual = Cache("hashed_equal.u3dres", "same");
    std::string unlisted = Cache("unlisted.u3dres", "unlisted bytes");
    Cache("hashed_differs.u3dres", "old");
    // Writing a file inside makes folder.u3dres a directory, so the path exists but is no regular
    // file and the name still has to be downloaded.
    mCache.Write("folder.u3dres/inside", "a folder is no cached file");

    // hashed_equal has a wrong hash in the cached list, so the lists disagree and the MD5 of the
    // file decides; it equals the remote hash and the file is kept. unlisted has no local entry at
    // all and takes the same path.
    VersionList local = Decoded(Line("vouched.u3dres", "listed") + Line("hashed_equal.u3dres", wrong) +
                                Line("hashed_differs.u3dres", wrong));
    VersionList remote =
        Decoded(Line("ui_addast_1.u3dres", wrong) + Line("missing.u3dres", "m") + Line("vouched.u3dres", "listed") +
                Line("hashed_equal.u3dres", hashedEqual) + Line("unlisted.u3dres", unlisted) +
                Line("hashed_differs.u3dres", std::string(32, 'f')) + Line("folder.u3dres", "f"));
    std::vector<std::string> files;
    ASSERT_TRUE(CompareVersionFile(Options(true, 0), local, remote, files).Ok());
    EXPECT_EQ(files, (std::vector<std::string>{"missing.u3dres", "hashed_differs.u3dres", "folder.u3dres"}));
    EXPECT_EQ(mFlagged, (std::vector<std::string>{"missing.u3dres", "vouched.u3dres", "hashed_equal.u3dres",
                                                  "unlisted.u3dres", "hashed_differs.u3dres", "folder.u3dres"}))
        << "every entry but the held-back one is flagged, in list order";
}

TEST_F(VersionCompareTest, AddAssetBundlesAreHeldBackUnlessTheStateIsTwoOrTheSetIsOff) {
    VersionList local;
    VersionList remote = Decoded(Line("ui_addast_1.u3dres", "x") + Line("main.u3dres", "y"));
    struct Case {
        bool open;
        int64_t state;
        std::vector<std::string> files;
    };
    const Case cases[] = {{true, 0, {"main.u3dres"}},
                          {true, 1, {"main.u3dres"}},
                          {true, 2, {"ui_addast_1.u3dres", "main.u3dres"}},
                          {false, 0, {"ui_addast_1.u3dres", "main.u3dres"}}};
    // One fixture serves all four rounds, so the flags of the round before must go first; the file
    // list is new each time.
    for (const Case& c : cases) {
        mFlagged.clear();
        std::vector<std::string> files;
        ASSERT_TRUE(CompareVersionFile(Options(c.open, c.state), local, remote, files).Ok());
        EXPECT_EQ(files, c.files) << "open " << c.open << " state " << c.state;
        EXPECT_EQ(mFlagged, c.files) << "held-back names are not flagged";
    }
}

TEST_F(VersionCompareTest, ScriptBundlesOfTheOtherWordSizeAreNeverCompared) {
    struct Case {
        const char* name;
        bool filtered64;
        bool filtered32;
    };
    // A name is dropped when it starts with lower-case "lua", unless it carries the host's own
    // word size or is the luaconfig bundle. So lualib and the bare "lua" are dropped on both
    // hosts, while Lua32 and ui_lua32 do not start with the word and stay on both.
    const Case cases[] = {{"lua32_main.u3dres", true, false},
                          {"lua64_main.u3dres", false, true},
                          {"luaconfig.u3dres", false, false},
                          {"lualib.u3dres", true, true},
                          {"Lua32.u3dres", false, false},
                          {"ui_lua32.u3dres", false, false},
                          {"lua", true, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(FilterAssetBundle(c.name, false), c.filtered64) << c.name;
        EXPECT_EQ(FilterAssetBundle(c.name, true), c.filtered32) << c.name;
    }
    VersionList remote =
        Decoded(Line("lua32_main.u3dres", "a") + Line("luaconfig.u3dres", "b") + Line("lua64_main.u3dres", "c"));
    std::vector<std::string> files;
    // Options leaves is32Bit false, so of the three bundles only lua32_main is dropped. The data
    // comparison below applies the same filter and must give the same names.
    ASSERT_TRUE(CompareVersionFile(Options(), VersionList{}, remote, files).Ok());
    EXPECT_EQ(files, (std::vector<std::string>{"luaconfig.u3dres", "lua64_main.u3dres"}));
    std::vector<std::string> dataFiles;
    ASSERT_TRUE(CompareDataVersionFile(Options(), VersionList{}, remote, dataFiles).Ok());
    EXPECT_EQ(dataFiles, files);
}

TEST_F(VersionCompareTest, UpperCaseHashMatchesOnlyTheSameTextInTheCachedList) {
    std::string hash = Cache("a.u3dres", "content");
    std::string upper = hash;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    VersionList remote = Decoded(Line("a.u3dres", upper));
    std::vector<std::string> files;
    // The cached list has the lower-case hash and the remote list the upper-case one, so the texts
    // differ and the file is hashed. The result is compared as text too, and the file is listed
    // although its bytes are right.
    ASSERT_TRUE(CompareVersionFile(Options(), Decoded(Line("a.u3dres", hash)), remote, files).Ok());
    EXPECT_EQ(files, std::vector<std::string>{"a.u3dres"}) << "the computed MD5 is lower case";
    files.clear();
    // With the upper-case text in both lists the entries are equal and no MD5 is needed, so
    // nothing is listed.
    ASSERT_TRUE(CompareVersionFile(Options(), Decoded(Line("a.u3dres", upper)), remote, files).Ok());
    EXPECT_TRUE(files.empty());
}

TEST_F(VersionCompareTest, DataComparisonHasNoAddAssetRuleAndNoFlags) {
    std::string hash = Cache("table_1.txt", "rows");
    VersionList remote = Decoded(Line("table_1.txt", hash) + Line("addast_table.txt", "x") + Line("new.txt", "y"));
    std::vector<std::string> files;
    // The options are the ones that hold back add-asset bundles in the main comparison, yet
    // addast_table.txt is listed here.
    ASSERT_TRUE(CompareDataVersionFile(Options(true, 0), VersionList{}, remote, files).Ok());
    EXPECT_EQ(files, (std::vector<std::string>{"addast_table.txt", "new.txt"}));
    EXPECT_TRUE(mFlagged.empty());
}

TEST_F(VersionCompareTest, UnreadableCachedFileEndsTheComparisonWithTheMd5Error) {
    // /proc/self/mem is a regular file whose first byte cannot be read, even by root.
    std::filesystem::create_symlink("/proc/self/mem", mCache / "broken.u3dres");
    VersionList remote = Decoded(Line("first.u3dres", "a") + Line("broken.u3dres", "b") + Line("after.u3dres", "c"));
    std::vector<std::string> files;
    auto compared = CompareVersionFile(Options(), VersionList{}, remote, files);
    ASSERT_FALSE(compared.Ok());
    EXPECT_EQ(compared.ErrorText().rfind("md5file() fail, error:", 0), 0u) << compared.ErrorText();
    // Names found before the failure stay in the output, so a caller has to look at the result
    // before using the list. The failing name was already flagged, since flagging comes before the
    // file is read; after.u3dres is never reached.
    EXPECT_EQ(files, std::vector<std::string>{"first.u3dres"});
    EXPECT_EQ(mFlagged, (std::vector<std::string>{"first.u3dres", "broken.u3dres"}));
}

TEST_F(VersionCompareTest, AddFileComparisonAppendsMissingAddAssetBundlesOnly) {
    // The cached bytes do not match the listed hash "stale", but this comparison asks only whether
    // the file exists, so the name is not appended. lua32_addast is missing too and is dropped by
    // the word-size filter.
    Cache("present_addast.u3dres", "x");
    VersionList list = Decoded(Line("present_addast.u3dres", "stale") + Line("missing_addast.u3dres", "y") +
                               Line("main.u3dres", "z") + Line("lua32_addast.u3dres", "w"));
    std::vector<std::string> files;
    CompareAddFile(Options(true), list, files);
    EXPECT_EQ(files, std::vector<std::string>{"missing_addast.u3dres"});
    files.clear();
    CompareAddFile(Options(false), list, files);
    EXPECT_TRUE(files.empty());
}

TEST_F(VersionCompareTest, ThreadedSurveyGivesTheOrderOfOneThread) {
    std::string localText, remoteText;
    // The four kinds take turns, 750 entries each. Only the missing and the differing ones need a
    // download, which makes 1500 names, beginning with b0, b3, b4 and b7.
    for (int i = 0; i < 3000; ++i) {
        std::string name = "b" + std::to_string(i) + ".u3dres";
        switch (i % 4) {
        case 0: break; // missing
        case 1: {      // cached, vouched by the list
            Cache(name, "v");
            localText += Line(name, "listed" + std::to_string(i));
            remoteText += Line(name, "listed" + std::to_string(i));
            // Goes on to the next entry of the outer loop, past the shared line below the switch.
            // Falling out to that line would add the name to the remote text a second time, and a
            // repeated name rejects the list.
            continue;
        }
        case 2: remoteText += Line(name, Cache(name, "same" + std::to_string(i))); continue; // hashed, equal
        case 3: Cache(name, "stale"); break;                                                 // hashed, differs
        }
        remoteText += Line(name, "new" + std::to_string(i));
    }
    VersionList local = Decoded(localText);
    VersionList remote = Decoded(remoteText);
    std::vector<std::string> one, many;
    CompareOptions single = Options();
    single.threads = 1;
    CompareOptions threaded = Options();
    threaded.threads = 8;
    ASSERT_TRUE(CompareVersionFile(single, local, remote, one).Ok());
    // The flags of the first run are set aside for comparison; clear then gives the moved-from
    // vector a known empty state before the second run fills it.
    std::vector<std::string> flaggedByOne = std::move(mFlagged);
    mFlagged.clear();
    ASSERT_TRUE(CompareVersionFile(threaded, local, remote, many).Ok());
    EXPECT_EQ(one.size(), 1500u);
    EXPECT_EQ(one, many);
    EXPECT_EQ(flaggedByOne, mFlagged);
    EXPECT_EQ(one.front(), "b0.u3dres");
    EXPECT_EQ(one[1], "b3.u3dres");
}

// Names are searched for the add-asset word in blocks: the word must be found at every place in names of
// every length around the block size, and a near miss never counts.
TEST(VersionCompareNames, AddAssetWordIsFoundWhereverItStands) {
    // Length 6 has a single place for the word and length 40 has 35, from 0 to 34, so the word
    // also ends exactly at the end of the name in each length.
    for (size_t length = 6; length <= 40; ++length) {
        for (size_t at = 0; at + 6 <= length; ++at) {
            std::string name(length, 'x');
            name.replace(at, 6, "addast");
            EXPECT_TRUE(IsAddAssetBundle(name)) << name;
            // Spoils only the last letter, which catches a search that stops comparing after five.
            name[at + 5] = 'x'; // "addasx"
            EXPECT_FALSE(IsAddAssetBundle(name)) << name;
            // The three pieces join into "adddda", six letters like the word itself, so the name
            // keeps its length and the text around the place stays the same.
            name.replace(at, 6,
                         "ad"
                         "dd"
                         "da");
            EXPECT_FALSE(IsAddAssetBundle(name)) << name;
        }
    }
}

} // namespace
} // namespace skiff::host
