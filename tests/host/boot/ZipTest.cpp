// Unpacking real zip archives below a folder: files and folders, progress, the early stop at an empty
// compressed entry, names that would leave the folder, damaged archives, and a stop asked midway.
#include "host/boot/Zip.h"

#include "engine/io/Log.h"
#include "support/ScratchFolder.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using test::BuildZip;
using test::ScratchFolder;

// Outcome of one run. The progress list keeps each reported value in call order, so its size tells
// how many entries were reported before the unpacking ended.
struct Unpacked {
    engine::Result<void> result;
    std::vector<float> progress;
};

// Takes the archive by value, so a test can pass the same bytes again after this copy is moved
// into the unpacker. The slash is appended because the target is handed over as text with a
// trailing separator.
Unpacked Unpack(std::vector<uint8_t> zip, const fs::path& folder, int32_t buffSize = 2048) {
    // Must exist before the call, since the progress callback appends to it by reference while the
    // unpacking is still running.
    Unpacked out{engine::Result<void>{}, {}};
    out.result = Zip::UnZipDirectory(
        std::move(zip), folder.string() + "/", [&](float p) { out.progress.push_back(p); }, buffSize);
    return out;
}

TEST(Zip, UnpacksFilesAndFoldersWithRisingProgress) {
    ScratchFolder folder;
    // The old content is longer than the new one, so overwriting without truncating would leave
    // "newlaced" and fail the check below.
    folder.Write("old.txt", "replaced");
    std::string big(100000, 'b');
    auto zip = BuildZip(
        {{"top.txt", "top", false}, {"assets/", ""}, {"assets/deep/file.bytes", big, true}, {"old.txt", "new"}});
    // The large file is a hundred times the size of this buffer, yet progress must still count
    // entries and not pieces.
    auto unpacked = Unpack(zip, folder.Path(), 1000);
    ASSERT_TRUE(unpacked.result.Ok()) << unpacked.result.ErrorText();
    EXPECT_EQ(folder.Read("top.txt"), "top");
    EXPECT_EQ(folder.Read("assets/deep/file.bytes"), big);
    EXPECT_EQ(folder.Read("old.txt"), "new");
    EXPECT_TRUE(fs::is_directory(folder / "assets"));
    ASSERT_EQ(unpacked.progress.size(), 4u) << "one report per entry, folder entries included";
    for (size_t i = 1; i < unpacked.progress.size(); ++i) EXPECT_GT(unpacked.progress[i], unpacked.progress[i - 1]);
    // Only a range is pinned for the last report: past the half, and not above 1.
    EXPECT_GT(unpacked.progress.back(), 0.5f);
    EXPECT_LE(unpacked.progress.back(), 1.0f);
    // Walks the whole tree, as a leftover ".part" file could lie in any subfolder.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path()))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
}

// Neither archive entry is preceded by a folder entry, so the parents "a", "a/b" and "a/win" have
// to come from the file names alone.
TEST(Zip, FilesInsideFoldersCreateThoseFolders) {
    ScratchFolder folder;
    auto unpacked = Unpack(BuildZip({{"a/b/c.txt", "c"}, {"a\\win\\d.txt", "d"}}), folder.Path());
    ASSERT_TRUE(unpacked.result.Ok()) << unpacked.result.ErrorText();
    EXPECT_EQ(folder.Read("a/b/c.txt"), "c");
    EXPECT_EQ(folder.Read("a/win/d.txt"), "d") << "backslashes are folder separators";
}

// A file entry with zero compressed bytes acts as an end mark: what came before it stays, while
// the entry itself and everything after it are left out. Folder entries are exempt, as the first
// test shows with "assets/".
TEST(Zip, EntryWithNoCompressedBytesEndsTheUnpackingWithoutAnError) {
    ScratchFolder folder;
    auto unpacked = Unpack(BuildZip({{"first.txt", "1"}, {"empty.txt", "", false}, {"after.txt", "2"}}), folder.Path());
    ASSERT_TRUE(unpacked.result.Ok()) << unpacked.result.ErrorText();
    EXPECT_EQ(folder.Read("first.txt"), "1");
    EXPECT_FALSE(fs::exists(folder / "empty.txt"));
    EXPECT_FALSE(fs::exists(folder / "after.txt"));
    // The empty entry is not reported either; the single report belongs to "first.txt".
    EXPECT_EQ(unpacked.progress.size(), 1u);
}

TEST(Zip, NamesThatWouldLeaveTheFolderAreRefused) {
    ScratchFolder outer;
    // The destination sits inside a scratch folder, so a file that climbs one level out lands
    // where this test can look for it.
    fs::create_directories(outer / "dest");
    engine::LogCapture log;
    // An absolute name aimed at a folder of this test's own, outside the destination.
    const std::string absolute = (outer / "absolute-escape.txt").string();
    // "ok/../../up.txt" starts with a harmless folder: the first ".." only returns to the
    // destination, and the second one leaves it. Checking just the start of a name would miss
    // that.
    auto zip = BuildZip({{"../escaped.txt", "x"},
                         {absolute, "x"},
                         {"ok/../../up.txt", "x"},
                         {"..\\win.txt", "x"},
                         {"kept.txt", "kept"}});
    auto unpacked = Unpack(zip, outer / "dest");
    // A refused name is skipped and not treated as an error, so the entry after the four bad ones
    // is still unpacked.
    ASSERT_TRUE(unpacked.result.Ok()) << unpacked.result.ErrorText();
    EXPECT_EQ(outer.Read("dest/kept.txt"), "kept");
    EXPECT_FALSE(fs::exists(outer / "escaped.txt"));
    EXPECT_FALSE(fs::exists(outer / "up.txt"));
    EXPECT_FALSE(fs::exists(outer / "win.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    // Counts regular files over the whole outer folder, directories adding 0, which also catches
    // an escape under a name not checked above.
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(outer.Path())) files += entry.is_regular_file();
    EXPECT_EQ(files, 1u);
    EXPECT_EQ(log.Count("refused"), 4u);
}

TEST(Zip, DamagedArchivesFailWithoutPartFiles) {
    ScratchFolder folder;
    EXPECT_FALSE(Unpack({}, folder.Path()).result.Ok());
    // Starts with a local header signature but ends after six bytes, long before the header is
    // complete.
    EXPECT_FALSE(Unpack({'P', 'K', 3, 4, 0, 0}, folder.Path()).result.Ok());

    // Flip bytes inside the deflated data: the checksum no longer matches.
    auto zip = BuildZip({{"data.bin", std::string(50000, 'z') + "tail", true}});
    // A local header has 30 fixed bytes followed by the name, so the data starts at 30 + 8 = 38
    // and the loop flips bytes 40 to 49.
    size_t header = 30 + std::strlen("data.bin");
    for (size_t i = header + 2; i < header + 12 && i < zip.size(); ++i) zip[i] ^= 0x5a;
    auto unpacked = Unpack(zip, folder.Path());
    EXPECT_FALSE(unpacked.result.Ok());
    EXPECT_FALSE(fs::exists(folder / "data.bin"));
    EXPECT_FALSE(fs::exists(folder / "data.bin.part"));
}

// Rewrites the declared uncompressed size of every entry, in the local headers and the central directory.
void DeclareUncompressedSize(std::vector<uint8_t>& zip, uint32_t size) {
    auto put = [&](size_t at) { std::memcpy(zip.data() + at, &size, 4); }; // little-endian, as the format
    // The bound leaves room for a whole 46-byte central directory record, so neither write can
    // pass the end. The scan matches signatures anywhere, so entry contents must not contain them.
    for (size_t i = 0; i + 46 <= zip.size(); ++i) {
        // The size field lies at offset 22 of a local header but at 24 of a central record, which
        // has an additional two-byte version field near its start.
        if (std::memcmp(zip.data() + i, "PK\x03\x04", 4) == 0) put(i + 22);
        if (std::memcmp(zip.data() + i, "PK\x01\x02", 4) == 0) put(i + 24);
    }
}

TEST(Zip, EntriesThatLieAboutTheirSizeAreRefused) {
    ScratchFolder folder;
    // Declares 100 bytes but holds 100,000: the writer stops at the declared size instead of filling the disk.
    auto lying = BuildZip({{"bomb.bin", std::string(100000, 'x'), true}});
    DeclareUncompressedSize(lying, 100);
    auto unpacked = Unpack(lying, folder.Path());
    EXPECT_FALSE(unpacked.result.Ok());
    EXPECT_FALSE(fs::exists(folder / "bomb.bin"));
    EXPECT_FALSE(fs::exists(folder / "bomb.bin.part"));

    // Two entries declaring almost 4 GiB each: refused before anything is written.
    auto huge = BuildZip({{"one.bin", "1"}, {"two.bin", "2"}});
    // Together the two entries declare 8,589,934,560 bytes, more than 32 bits can hold, although
    // each holds a single byte.
    DeclareUncompressedSize(huge, 0xfffffff0u);
    unpacked = Unpack(huge, folder.Path());
    EXPECT_FALSE(unpacked.result.Ok());
    EXPECT_NE(unpacked.result.ErrorText().find("more than"), std::string::npos) << unpacked.result.ErrorText();
    // The first entry is missing as well, so the sizes are judged before the first file is
    // created.
    EXPECT_FALSE(fs::exists(folder / "one.bin"));
}

TEST(Zip, AStopAskedWithinAnEntryEndsTheUnpackingAtOnceWithoutAPartialFile) {
    ScratchFolder folder;
    // An earlier version of the file is in place, so the test can tell whether an interrupted
    // entry touches it.
    folder.Write("big.bin", "the old file stays");
    const std::string big(10000, 'z');
    auto zip = BuildZip({{"first.txt", "first"}, {"big.bin", big, false}, {"last.txt", "last"}});
    int asked = 0;
    // Yes from the fifth question on: before "first.txt", its piece, before "big.bin", two of its pieces.
    auto result = Zip::UnZipDirectory(
        zip, folder.Path().string() + "/", [](float) {}, 100, [&] { return ++asked >= 5; });
    // A stop is reported as a failure with a fixed text, which lets a caller tell it from a
    // damaged archive.
    ASSERT_FALSE(result.Ok());
    EXPECT_EQ(result.ErrorText(), Zip::STOPPED);
    EXPECT_EQ(asked, 5) << "nothing more is read once the stop is seen";
    EXPECT_EQ(folder.Read("first.txt"), "first");
    // The old content survives only if the new data is kept apart from it until the entry is
    // complete.
    EXPECT_EQ(folder.Read("big.bin"), "the old file stays");
    EXPECT_FALSE(fs::exists(folder / "big.bin.part"));
    EXPECT_FALSE(fs::exists(folder / "last.txt"));
}

} // namespace
} // namespace skiff::host
