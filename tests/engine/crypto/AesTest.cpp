// AES against NIST SP 800-38A vectors, the three paddings, streaming in pieces and the refusals.
#include "engine/crypto/Aes.h"
#include "engine/crypto/Hex.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skiff::engine {
namespace {

// Runs AES one-shot and as a stream, comparing the results with published vectors, with each other
// and with the original data. Keys, IVs and texts are written as hex and converted here; malformed
// hex records a test failure and yields no bytes. A streaming cipher is created for one direction,
// fed through Update, which appends to the caller's buffer, and closed by a single Finish that
// deals with the padding. Refusals are checked as failed results, mostly by a fragment of their
// text.
Bytes Hex(std::string_view text) {
    auto bytes = FromHex(text);
    EXPECT_TRUE(bytes.Ok()) << bytes.ErrorText();
    return bytes.Ok() ? *bytes : Bytes{};
}

const char* const KEY128 = "2b7e151628aed2a6abf7158809cf4f3c";
const char* const KEY256 = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";
const char* const IV = "000102030405060708090a0b0c0d0e0f";
// Four blocks of 16 bytes, written as 128 hex digits. Being a multiple of the block size, it can
// be enciphered without padding.
const char* const PLAIN = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

// The cipher text is compared as a string with ToHex output, so it has to be in lowercase.
struct AesVector {
    const char* name;
    AesMode mode;
    const char* key;
    const char* iv;
    const char* cipher;
};

// SP 800-38A, F.1.1, F.1.5, F.2.1 and F.2.5.
const AesVector VECTORS[] = {
    {"ECB-AES128", AesMode::Ecb, KEY128, "",
     "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
     "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4"},
    {"ECB-AES256", AesMode::Ecb, KEY256, "",
     "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
     "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7"},
    {"CBC-AES128", AesMode::Cbc, KEY128, IV,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"CBC-AES256", AesMode::Cbc, KEY256, IV,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(Aes, MatchesPublishedVectorsBothWays) {
    for (const auto& vector : VECTORS) {
        SCOPED_TRACE(vector.name);
        auto cipher = AesEncrypt(vector.mode, AesPadding::None, Hex(vector.key), Hex(vector.iv), Hex(PLAIN));
        ASSERT_TRUE(cipher.Ok()) << cipher.ErrorText();
        EXPECT_EQ(ToHex(*cipher), vector.cipher);
        // Decryption starts from the published cipher text and not from the result above, so
        // matching mistakes in both directions cannot cancel each other out.
        auto plain = AesDecrypt(vector.mode, AesPadding::None, Hex(vector.key), Hex(vector.iv), Hex(vector.cipher));
        ASSERT_TRUE(plain.Ok()) << plain.ErrorText();
        EXPECT_EQ(ToHex(*plain), PLAIN);
    }
}

TEST(Aes, Pkcs7AddsOneToSixteenBytesAndRemovesThem) {
    Bytes key = Hex(KEY256);
    // The sizes lie on and around block boundaries, where the amount of padding changes from 1
    // byte (size 15) to a full 16 (sizes 0, 16 and 64).
    for (size_t size : {0, 1, 15, 16, 17, 64}) {
        Bytes data(size, 0x5A);
        auto cipher = AesEncrypt(AesMode::Ecb, AesPadding::Pkcs7, key, {}, data);
        ASSERT_TRUE(cipher.Ok()) << cipher.ErrorText();
        // Padding is always added, so the block count is one more than the number of full blocks:
        // 15 bytes give 16, 16 give 32 and 64 give 80.
        EXPECT_EQ(cipher->size(), (size / 16 + 1) * 16) << size << " bytes";
        auto plain = AesDecrypt(AesMode::Ecb, AesPadding::Pkcs7, key, {}, *cipher);
        ASSERT_TRUE(plain.Ok()) << plain.ErrorText();
        EXPECT_EQ(*plain, data);
    }
    // A whole block of data is followed by a block of sixteen 0x10 bytes, enciphered on its own in ECB.
    Bytes firstBlock = Hex(PLAIN);
    firstBlock.resize(16);
    auto cipher = AesEncrypt(AesMode::Ecb, AesPadding::Pkcs7, Hex(KEY128), {}, firstBlock);
    auto paddingBlock = AesEncrypt(AesMode::Ecb, AesPadding::None, Hex(KEY128), {}, Bytes(16, 0x10));
    ASSERT_TRUE(cipher.Ok() && paddingBlock.Ok());
    // ECB enciphers each block independently, so the result is the first block of the AES-128
    // vector followed by the padding block enciphered alone.
    EXPECT_EQ(ToHex(*cipher), std::string("3ad77bb40d7a3660a89ecaf32466ef97") + ToHex(*paddingBlock));
}

TEST(Aes, Pkcs7DecryptionRefusesBadPaddingAndBadLengths) {
    Bytes key = Hex(KEY128);
    // Plain blocks whose last byte is not a valid padding length (0 and 17), enciphered without padding.
    for (uint8_t last : {uint8_t{0}, uint8_t{17}}) {
        Bytes block(16, 0x01);
        block[15] = last;
        // Enciphering with no padding keeps the chosen last byte as it is. With PKCS#7 here, a
        // valid padding block would be added after it and decryption would succeed.
        auto cipher = AesEncrypt(AesMode::Cbc, AesPadding::None, key, Hex(IV), block);
        ASSERT_TRUE(cipher.Ok());
        auto plain = AesDecrypt(AesMode::Cbc, AesPadding::Pkcs7, key, Hex(IV), *cipher);
        ASSERT_FALSE(plain.Ok()) << "last byte " << int(last);
        EXPECT_NE(plain.ErrorText().find("padding"), std::string::npos) << plain.ErrorText();
    }
    // Cipher text must consist of whole blocks, and 17 bytes do not.
    EXPECT_FALSE(AesDecrypt(AesMode::Ecb, AesPadding::Pkcs7, key, {}, Bytes(17, 1)).Ok());
    // PKCS#7 output has at least one block even for empty data, so empty cipher text cannot be
    // valid.
    EXPECT_FALSE(AesDecrypt(AesMode::Ecb, AesPadding::Pkcs7, key, {}, Bytes{}).Ok());
}

// Zero padding cannot be told from data that ends in zeros, so decryption returns whole blocks and
// the caller has to know the real length.
TEST(Aes, ZeroPaddingFillsTheLastBlockAndIsKeptOnDecryption) {
    Bytes key = Hex(KEY256);
    Bytes data(20);
    // The values run from 1 to 20 with no zero among them, so the 12 padding bytes are distinct
    // from the data.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i + 1);
    auto cipher = AesEncrypt(AesMode::Cbc, AesPadding::Zeros, key, Hex(IV), data);
    ASSERT_TRUE(cipher.Ok()) << cipher.ErrorText();
    ASSERT_EQ(cipher->size(), 32u);
    auto plain = AesDecrypt(AesMode::Cbc, AesPadding::Zeros, key, Hex(IV), *cipher);
    ASSERT_TRUE(plain.Ok()) << plain.ErrorText();
    Bytes expected(32, 0);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_EQ(*plain, expected);

    // Data that fills its blocks gets no extra block, and nothing gives nothing.
    auto whole = AesEncrypt(AesMode::Cbc, AesPadding::Zeros, key, Hex(IV), Bytes(32, 7));
    ASSERT_TRUE(whole.Ok());
    EXPECT_EQ(whole->size(), 32u);
    auto empty = AesEncrypt(AesMode::Cbc, AesPadding::Zeros, key, Hex(IV), Bytes{});
    ASSERT_TRUE(empty.Ok());
    EXPECT_TRUE(empty->empty());

    // The 20 bytes are not whole blocks, which decryption refuses with zero padding as well.
    EXPECT_FALSE(AesDecrypt(AesMode::Cbc, AesPadding::Zeros, key, Hex(IV), Bytes(20, 0)).Ok());
    // Without padding the caller must supply whole blocks; 20 bytes are refused, not rounded up.
    EXPECT_FALSE(AesEncrypt(AesMode::Cbc, AesPadding::None, key, Hex(IV), data).Ok());
}

TEST(Aes, StreamingInUnevenPiecesEqualsOneShot) {
    Bytes key = Hex(KEY128);
    Bytes data(1000);
    // The bytes repeat only after 256 positions, so lost, doubled or reordered blocks change the
    // result. 1000 bytes are 62 blocks and 8 bytes, so both paddings give 1008.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
    for (AesPadding padding : {AesPadding::Pkcs7, AesPadding::Zeros}) {
        auto oneShot = AesEncrypt(AesMode::Cbc, padding, key, Hex(IV), data);
        ASSERT_TRUE(oneShot.Ok());

        auto encryptor = AesCipher::Create(AesMode::Cbc, AesDirection::Encrypt, padding, key, Hex(IV));
        ASSERT_TRUE(encryptor.Ok());
        Bytes streamed;
        size_t offset = 0;
        // Pieces grow as 1, 8, 15, 22 and so on, so most calls begin and end inside a block and
        // the cipher must carry the remainder over. The last piece is cut to the 31 bytes left.
        for (size_t piece = 1; offset < data.size(); piece += 7) {
            size_t n = std::min(piece, data.size() - offset);
            ASSERT_TRUE(encryptor->Update(ByteView(data).subspan(offset, n), streamed).Ok());
            offset += n;
        }
        // The 8 bytes left over from the last whole block come out only here, padded to a full
        // one. Skipping this call would lose the end of the data.
        ASSERT_TRUE(encryptor->Finish(streamed).Ok());
        EXPECT_EQ(streamed, *oneShot);
        // A finished cipher refuses more input instead of producing a second, unrelated tail.
        EXPECT_FALSE(encryptor->Update(data, streamed).Ok());
        EXPECT_FALSE(encryptor->Finish(streamed).Ok());

        auto decryptor = AesCipher::Create(AesMode::Cbc, AesDirection::Decrypt, padding, key, Hex(IV));
        ASSERT_TRUE(decryptor.Ok());
        Bytes plain;
        // 33 is two blocks and one byte, so the starting position within a block shifts by one
        // with each call. The 1008 bytes end with a piece of 18.
        for (size_t at = 0; at < streamed.size(); at += 33) {
            size_t n = std::min<size_t>(33, streamed.size() - at);
            ASSERT_TRUE(decryptor->Update(ByteView(streamed).subspan(at, n), plain).Ok());
        }
        // With PKCS#7 the decryptor can judge the padding only once it knows which block is the
        // last, so the stream is complete only after this call succeeds.
        ASSERT_TRUE(decryptor->Finish(plain).Ok());
        plain.resize(data.size()); // zero padding stays on decryption; PKCS#7 has already been removed
        EXPECT_EQ(plain, data);
    }
}

TEST(Aes, RefusesBadKeysAndIvs) {
    struct Case {
        const char* name;
        AesMode mode;
        size_t keyLength;
        size_t ivLength;
        const char* fragment;
    };
    // Each row has a single fault, either the key length or the IV length, so the expected
    // fragment shows which check refused it.
    const Case cases[] = {
        {"15-byte key", AesMode::Ecb, 15, 0, "16, 24 or 32"},
        {"33-byte key", AesMode::Cbc, 33, 16, "16, 24 or 32"},
        {"empty key", AesMode::Ecb, 0, 0, "16, 24 or 32"},
        {"short CBC IV", AesMode::Cbc, 16, 8, "IV must be 16"},
        {"missing CBC IV", AesMode::Cbc, 24, 0, "IV must be 16"},
        {"ECB with an IV", AesMode::Ecb, 16, 16, "no IV"},
    };
    for (const auto& c : cases) {
        // Five bytes are acceptable input under PKCS#7, so a refusal must come from the key or the
        // IV and not from the data length.
        auto result = AesEncrypt(c.mode, AesPadding::Pkcs7, Bytes(c.keyLength, 1), Bytes(c.ivLength, 2), Bytes(5, 3));
        ASSERT_FALSE(result.Ok()) << c.name;
        EXPECT_NE(result.ErrorText().find(c.fragment), std::string::npos) << c.name << ": " << result.ErrorText();
    }
}

} // namespace
} // namespace skiff::engine
