// AesTool: password shaping, the ECB text form against OpenSSL's command-line result, the CBC file and
// stream forms with their zero padding, and the errors raised.
#include "host/sdk/AesTool.h"

#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace skiff::host {
namespace {

using engine::Bytes;

TEST(AesTool, FmtPasswordBringsTextsToThirtyTwoCharacters) {
    const std::string forty(40, 'q');
    EXPECT_EQ(AesTool::FmtPassword("abc"), "abc" + std::string(29, 'Y'));
    EXPECT_EQ(AesTool::FmtPassword(forty), std::string(32, 'q'));
    EXPECT_EQ(AesTool::FmtPassword(std::string(32, 'z')), std::string(32, 'z'));
    EXPECT_EQ(AesTool::FmtPassword(""), std::string(32, 'Y'));
    // Characters, not bytes: "é" is one character of two bytes.
    EXPECT_EQ(AesTool::FmtPassword("\xC3\xA9"), "\xC3\xA9" + std::string(31, 'Y'));
}

TEST(AesTool, TextEncryptionMatchesAes256EcbWithPkcs7) {
    // `printf 'hello, world' | openssl enc -aes-256-ecb -K <hex of "secret" + 26 "Y"> | base64`
    EXPECT_EQ(AesTool::Encrypt("hello, world", "secret"), "QkrNrQiIJ2yI3JB53vVs+g==");
    EXPECT_EQ(AesTool::Decrypt("QkrNrQiIJ2yI3JB53vVs+g==", "secret"), "hello, world");
    const Bytes data = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const Bytes cipher = AesTool::Encrypt(data, 2, 15, "k");
    EXPECT_EQ(cipher.size(), 16u);
    EXPECT_EQ(AesTool::Decrypt(cipher, 0, 16, "k"), Bytes(data.begin() + 2, data.begin() + 17));
}

TEST(AesTool, BadInputIsRaisedToTheCaller) {
    EXPECT_THROW(AesTool::Decrypt("not base64!", "secret"), std::runtime_error);
    EXPECT_THROW(AesTool::Decrypt("QkrNrQiIJ2yI3JB53vVs+g==", "other"), std::runtime_error); // padding
    EXPECT_THROW(AesTool::Encrypt(Bytes(4), 2, 5, "k"), std::invalid_argument);
    // A password of 32 two-byte characters makes a 64-byte key, which AES does not take.
    std::string wide;
    for (int i = 0; i < 32; ++i) wide += "\xC3\xA9";
    EXPECT_THROW(AesTool::Encrypt("x", wide), std::runtime_error);
}

TEST(AesTool, FileRoundTripKeepsTheZeroPadding) {
    skiff::test::ScratchFolder folder;
    const std::string original = "twenty bytes exactly";
    ASSERT_EQ(original.size(), 20u);
    folder.Write("plain.bin", original);
    Bytes buffer(7); // a chunk size that does not divide the file
    AesTool::AESEncrypt((folder / "plain.bin").string(), (folder / "cipher.bin").string(), buffer, "pw");
    EXPECT_EQ(folder.Read("cipher.bin").size(), 32u);
    AesTool::AESDecrypt((folder / "cipher.bin").string(), (folder / "back.bin").string(), buffer, "pw");
    EXPECT_EQ(folder.Read("back.bin"), original + std::string(12, '\0'));

    std::ifstream input(folder / "cipher.bin", std::ios::binary);
    std::ostringstream output;
    AesTool::AESDecrypt(input, output, buffer, "pw");
    EXPECT_EQ(output.str(), original + std::string(12, '\0'));
    output << "still open";
    EXPECT_TRUE(output.good());
}

TEST(AesTool, TheSaltIsASettingAndDecidesTheFile) {
    skiff::test::RunContext context; // the salt set here ends with the case
    skiff::test::ScratchFolder folder;
    folder.Write("plain.bin", "salted");
    Bytes buffer(64);
    AesTool::AESEncrypt((folder / "plain.bin").string(), (folder / "default.bin").string(), buffer, "pw");
    AesTool::SetSalt(Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    AesTool::AESEncrypt((folder / "plain.bin").string(), (folder / "other.bin").string(), buffer, "pw");
    EXPECT_NE(folder.Read("default.bin"), folder.Read("other.bin"));
    EXPECT_THROW(AesTool::SetSalt(Bytes(7)), std::invalid_argument);
}

TEST(AesTool, AMissingInputFileFailsWithoutWritingTheOutput) {
    skiff::test::ScratchFolder folder;
    Bytes buffer(16);
    EXPECT_THROW(AesTool::AESEncrypt((folder / "absent").string(), (folder / "out").string(), buffer, "pw"),
                 std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(folder / "out"));
}

} // namespace
} // namespace skiff::host
