// The zip reader on real archives: entries and bytes, names that would escape a folder, size caps
// against decompression bombs, archives that lie about their sizes, and input that is no zip at all.
#include "engine/io/ZipReader.h"

#include "engine/io/Log.h"
#include "support/ScratchFolder.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace skiff::engine {
namespace {

using test::BuildZip;

// Builds small archives in memory with BuildZip, opens them through ZipReader and checks what the
// reader lists, refuses and returns. Opening and reading fail separately: Open can succeed on an
// archive from which a later Read is refused. The second argument of Read is the largest size the
// caller accepts, given here as a multiple of MB. Some tests alter or cut the built bytes before
// opening them, to get archives that a normal builder would not write.
constexpr uint64_t MB = 1024 * 1024;

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Rewrites the declared uncompressed size of every entry, in the local headers and the central directory.
void DeclareUncompressedSize(std::vector<uint8_t>& zip, uint32_t size) {
    auto put = [&](size_t at) { std::memcpy(zip.data() + at, &size, 4); }; // little-endian host, as the format
    // Headers can start at any offset, so the scan moves one byte at a time and looks for their
    // signatures. A central directory header has 46 fixed bytes, so the loop bound keeps the four
    // bytes written at offset 24 inside the buffer. The size sits at offset 22 in a local header
    // and at 24 in a central one. File data must not contain either signature, or it would be
    // overwritten too.
    for (size_t i = 0; i + 46 <= zip.size(); ++i) {
        if (std::memcmp(zip.data() + i, "PK\x03\x04", 4) == 0) put(i + 22);
        if (std::memcmp(zip.data() + i, "PK\x01\x02", 4) == 0) put(i + 24);
    }
}

TEST(ZipReader, ListsEntriesAndReadsTheirBytes) {
    std::string text = "return { version = 3 }\n";
    std::string repeated(100000, 'a');
    // The third value selects deflate when true and plain storage when false, which the size
    // checks below depend on.
    auto zip = BuildZip({{"lua/config.lua", text, false}, {"res/", ""}, {"res/big.txt", repeated, true}});
    auto reader = ZipReader::Open(zip);
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();

    const auto& entries = reader->Entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "lua/config.lua");
    EXPECT_EQ(entries[0].size, text.size());
    EXPECT_EQ(entries[0].compressedSize, text.size()); // stored
    // The slash that marks a folder in the archive is dropped from the name, and isFolder carries
    // that fact instead.
    EXPECT_EQ(entries[1].name, "res");
    EXPECT_TRUE(entries[1].isFolder);
    EXPECT_EQ(entries[2].size, repeated.size());
    EXPECT_LT(entries[2].compressedSize, repeated.size() / 10); // deflated
    EXPECT_TRUE(reader->RefusedNames().empty());

    auto small = reader->Read("lua/config.lua", MB);
    ASSERT_TRUE(small.Ok()) << small.ErrorText();
    EXPECT_EQ(AsText(small.Value()), text);
    auto big = reader->Read(entries[2], MB);
    ASSERT_TRUE(big.Ok()) << big.ErrorText();
    EXPECT_EQ(AsText(big.Value()), repeated);

    // A folder is listed but has no bytes to read, so reading it fails just as a missing name
    // does.
    EXPECT_FALSE(reader->Read("res", MB).Ok());
    EXPECT_FALSE(reader->Read("missing.txt", MB).Ok());
    EXPECT_EQ(reader->Find("missing.txt"), nullptr);
}

TEST(ZipReader, OpensArchiveFiles) {
    test::ScratchFolder folder;
    auto zip = BuildZip({{"a.txt", "alpha"}});
    auto path = folder.Write("pack.zip", std::string(zip.begin(), zip.end()));
    auto reader = ZipReader::OpenFile(path.string());
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();
    auto bytes = reader->Read("a.txt", MB);
    ASSERT_TRUE(bytes.Ok());
    EXPECT_EQ(AsText(bytes.Value()), "alpha");
    // A path that does not exist and a file of zero bytes both come back as failed Results.
    EXPECT_FALSE(ZipReader::OpenFile((folder / "absent.zip").string()).Ok());
    EXPECT_FALSE(ZipReader::OpenFile(folder.Write("empty.zip", "").string()).Ok());
}

TEST(ZipReader, NamesThatEscapeTheFolderAreRefusedAndLogged) {
    // The names cover different routes: a parent step at the start or after a folder, an absolute
    // path, backslashes as separators, an empty segment, a drive prefix, a dot segment and a bare
    // parent folder.
    const char* unsafe[] = {"../evil.txt", "/etc/evil", "a/../../evil", "a\\..\\..\\evil",
                            "a//b",        "C:evil",    "./x",          "../"};
    // The harmless first entry shows that bad names are dropped one by one and do not make the
    // whole archive fail.
    std::vector<test::ZipBuilderEntry> entries{{"safe/file.txt", "fine"}};
    for (const char* name : unsafe) entries.push_back({name, "payload"});
    // The capture has to exist before Open, or lines logged while the directory is read would be
    // missed.
    LogCapture log;
    auto reader = ZipReader::Open(BuildZip(entries));
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();

    ASSERT_EQ(reader->Entries().size(), 1u);
    EXPECT_EQ(reader->Entries()[0].name, "safe/file.txt");
    ASSERT_EQ(reader->RefusedNames().size(), std::size(unsafe));
    for (const char* name : unsafe) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(reader->Read(name, MB).Ok());
        // Exactly one line is expected even after the failed Read above, and it quotes the name as
        // the archive spells it.
        EXPECT_EQ(log.Count(std::string("zip entry '") + name + "' refused"), 1u);
    }
}

TEST(ZipReader, DecompressionBombIsRefusedBeforeInflating) {
    auto zip = BuildZip({{"bomb.bin", std::string(20 * MB, '\0'), true}});
    // 20 MB of zeros pack into less than 200 KB, a ratio above 100 to 1, so the size of the
    // archive says little about what an entry unpacks to.
    ASSERT_LT(zip.size(), 200 * 1024u);
    auto reader = ZipReader::Open(zip);
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();
    auto refused = reader->Read("bomb.bin", MB);
    ASSERT_FALSE(refused.Ok());
    EXPECT_NE(refused.ErrorText().find("more than the 1048576 allowed"), std::string::npos) << refused.ErrorText();
    // Within the cap the same entry reads in full.
    auto allowed = reader->Read("bomb.bin", 32 * MB);
    ASSERT_TRUE(allowed.Ok()) << allowed.ErrorText();
    EXPECT_EQ(allowed->size(), 20 * MB);
}

TEST(ZipReader, EntryThatHoldsMoreThanItDeclaresIsRefused) {
    auto zip = BuildZip({{"liar.bin", std::string(4 * MB, 'x'), true}});
    // The false size of 1000 is far below the 1 MB cap, so a check of the declared size against
    // the cap lets the entry through. The refusal must then come from comparing the real output
    // with the declaration, as the error text confirms.
    DeclareUncompressedSize(zip, 1000);
    auto reader = ZipReader::Open(zip);
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();
    ASSERT_EQ(reader->Entries().size(), 1u);
    EXPECT_EQ(reader->Entries()[0].size, 1000u);
    auto bytes = reader->Read("liar.bin", MB);
    ASSERT_FALSE(bytes.Ok());
    EXPECT_NE(bytes.ErrorText().find("more than its declared size"), std::string::npos) << bytes.ErrorText();
}

TEST(ZipReader, InputThatIsNoZipFailsWithAMessage) {
    std::string noise(5000, '\0');
    // The bytes come from the index alone, so they look irregular but are the same in every run.
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    auto zip = BuildZip({{"a.txt", noise}});
    // The inputs are no bytes, plain text, and the first half of a real archive. The half starts
    // with a valid local header but lacks the directory, which a zip keeps at its end.
    std::vector<std::vector<uint8_t>> inputs{
        {},
        {'n', 'o', 't', ' ', 'a', ' ', 'z', 'i', 'p'},
        std::vector<uint8_t>(zip.begin(), zip.begin() + static_cast<long>(zip.size() / 2)),
    };
    for (auto& input : inputs) {
        SCOPED_TRACE(input.size());
        auto reader = ZipReader::Open(input);
        ASSERT_FALSE(reader.Ok());
        EXPECT_NE(reader.ErrorText().find("zip"), std::string::npos);
    }
    // Damaged compressed data inside an intact directory fails on read, not with garbage.
    auto damaged = zip;
    // Bytes 100 to 199 lie behind the local header and well before the directory, so only the
    // entry's data changes and Open still succeeds.
    for (size_t i = 100; i < 200; ++i) damaged[i] ^= 0x5a;
    auto reader = ZipReader::Open(damaged);
    ASSERT_TRUE(reader.Ok()) << reader.ErrorText();
    auto bytes = reader->Read("a.txt", MB);
    EXPECT_FALSE(bytes.Ok());
}

} // namespace
} // namespace skiff::engine
