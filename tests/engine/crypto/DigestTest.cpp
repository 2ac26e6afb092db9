// MD5 and SHA-1 against the published test vectors, incremental hashing, and digests of real files.
#include "engine/crypto/Digest.h"
#include "engine/crypto/Hex.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace skiff::engine {
namespace {

// Hashes known messages, generated files and a long stream, and compares the hex digests with
// published values or with each other. The vector tests check the in-memory functions first; the
// file tests then use those functions as their reference. An incremental hasher takes data through
// Update and returns the digest from Finish, after which it can be used again. The hex conversion
// that the comparisons depend on has its own test at the end.
struct DigestVector {
    std::string input;
    // The expected digest in lowercase hex; the SHA-1 table uses this field for its 40-digit
    // values too.
    std::string md5;
};

// RFC 1321, appendix A.5.
const DigestVector MD5_VECTORS[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

// FIPS 180-2 examples, and the empty message.
const DigestVector SHA1_VECTORS[] = {
    {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
    {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
};

TEST(Digest, Md5MatchesPublishedVectors) {
    for (const auto& vector : MD5_VECTORS) {
        EXPECT_EQ(Md5Hex(vector.input), vector.md5) << "input '" << vector.input << "'";
        // The same digest through the byte-level function, so the text shortcut and the raw result
        // are both held to the vector.
        EXPECT_EQ(ToHex(Md5(AsBytes(vector.input))), vector.md5);
    }
}

TEST(Digest, Sha1MatchesPublishedVectors) {
    for (const auto& vector : SHA1_VECTORS)
        EXPECT_EQ(Sha1Hex(vector.input), vector.md5) << "input '" << vector.input << "'";
}

TEST(Digest, HasherInPiecesEqualsOneShotAndRestartsAfterFinish) {
    // A million "a", fed in uneven pieces (FIPS 180-2's long example).
    std::string million(1'000'000, 'a');
    Hasher sha1(DigestKind::Sha1);
    size_t offset = 0;
    // Piece sizes run 1, 4, 13, 40 and so on, so their ends fall at varying places within the
    // 64-byte blocks SHA-1 works on. The thirteenth piece would be 797,161 bytes and is cut to the
    // 601,426 that remain.
    for (size_t piece = 1; offset < million.size(); piece = piece * 3 + 1) {
        size_t n = std::min(piece, million.size() - offset);
        sha1.Update(AsBytes(std::string_view(million).substr(offset, n)));
        offset += n;
    }
    EXPECT_EQ(ToHex(sha1.Finish()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    // Finish leaves a fresh digest behind, not the tail of the old one.
    sha1.Update(AsBytes("abc"));
    EXPECT_EQ(ToHex(sha1.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");

    Hasher md5(DigestKind::Md5);
    EXPECT_EQ(md5.DigestSize(), 16u);
    // Finish with no Update before it gives the digest of the empty message.
    EXPECT_EQ(ToHex(md5.Finish()), "d41d8cd98f00b204e9800998ecf8427e");
}

// GoogleTest builds a new fixture for each test, so every test gets its own scratch folder object
// and files are not handed from one to the next.
class DigestFile : public ::testing::Test {
protected:
    void SetUp() override { mDir = mScratch.Path(); }

    std::filesystem::path Write(const std::string& name, const std::string& content) {
        auto path = mDir / name;
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before its path is returned. Binary mode keeps newline bytes in the random
        // content from being translated on Windows.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    skiff::test::ScratchFolder mScratch;
    std::filesystem::path mDir;
};

TEST_F(DigestFile, FileDigestEqualsDigestOfItsBytes) {
    // Sizes around the read chunk, so the last partial chunk and an exact multiple are both exercised.
    std::mt19937 random(7);
    // The largest size is 3 * 65536 + 3395, so a digest that mishandles data after the first chunk
    // is caught as well.
    for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{200'003}}) {
        std::string content(size, '\0');
        // The generator has a fixed seed, so the files have the same content in each run and a
        // failure can be repeated.
        for (char& c : content) c = static_cast<char>(random());
        auto path = Write(std::to_string(size) + ".bin", content);
        auto md5 = Md5HexOfFile(path);
        ASSERT_TRUE(md5.Ok()) << md5.ErrorText();
        EXPECT_EQ(*md5, Md5Hex(content)) << size << " bytes";
        auto sha1 = Sha1HexOfFile(path);
        ASSERT_TRUE(sha1.Ok()) << sha1.ErrorText();
        EXPECT_EQ(*sha1, Sha1Hex(content)) << size << " bytes";
    }
}

TEST_F(DigestFile, MissingFileAndDirectoryAreErrorsNamingThePath) {
    auto missing = Md5HexOfFile(mDir / "absent.u3dres");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("absent.u3dres"), std::string::npos);
    // On Linux a directory can be opened for reading and fails only at the first read, so this can
    // take a different error path from a missing file.
    auto directory = DigestOfFile(DigestKind::Sha1, mDir);
    ASSERT_FALSE(directory.Ok());
    EXPECT_NE(directory.ErrorText().find(mDir.string()), std::string::npos);
}

TEST(Hex, RoundTripsAndRefusesMalformedText) {
    // Digits of either case are accepted on input, while ToHex writes lowercase only, so the text
    // does not come back unchanged.
    auto bytes = FromHex("00ff7Fa1");
    ASSERT_TRUE(bytes.Ok());
    EXPECT_EQ(*bytes, (Bytes{0x00, 0xFF, 0x7F, 0xA1}));
    EXPECT_EQ(ToHex(*bytes), "00ff7fa1");

    auto odd = FromHex("abc");
    ASSERT_FALSE(odd.Ok());
    EXPECT_NE(odd.ErrorText().find("odd"), std::string::npos);
    // Offsets count characters from 0, so the g in third place is reported as offset 2.
    auto nonDigit = FromHex("00g1");
    ASSERT_FALSE(nonDigit.Ok());
    EXPECT_NE(nonDigit.ErrorText().find("offset 2"), std::string::npos);
}

} // namespace
} // namespace skiff::engine
