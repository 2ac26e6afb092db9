// PBKDF2-HMAC-SHA1 against RFC 6070, the secure random source, and Base64 against RFC 4648.
#include "engine/crypto/Base64.h"
#include "engine/crypto/Hex.h"
#include "engine/crypto/Pbkdf2.h"
#include "engine/crypto/SecureRandom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace skiff::engine {
namespace {

using namespace std::string_literals;

// Checks key derivation and Base64 against published vectors, and the random source by properties
// that real randomness has. Derivation returns its bytes directly and throws on a bad iteration
// count, whereas random bytes and Base64 decoding return results that can hold an error. Base64 is
// also tested as a round trip and with malformed texts, whose errors must name the position or the
// length rule.
struct Pbkdf2Vector {
    // Password and salt are strings with a length and not C strings, because one vector has a NUL
    // inside each of them.
    std::string password;
    std::string salt;
    int iterations;
    std::string derived;
};

// RFC 6070 (the 16,777,216-iteration case is left out for time).
const Pbkdf2Vector PBKDF2_VECTORS[] = {
    {"password", "salt", 1, "0c0420aeb2698345cf5eac70bf2d83c965ad8ee6"},
    {"password", "salt", 2, "ea600e44311f192490414fa62d3027f05da0c066"},
    {"password", "salt", 4096, "4b26e5f19ecd8cad1b1bff6b7839d8b12183b633"},
    {"passwordPASSWORDpassword", "saltSALTsaltSALTsaltSALTsaltSALTsalt", 4096,
     "3d2eec4fe41c849b80c8d83662c0e44a8b291a964cf2f07038"},
    {"pass\0word"s, "sa\0lt"s, 4096, "56fa6aa75548099dcc37d7f03425e0c3"},
};

TEST(Pbkdf2, MatchesRfc6070) {
    for (const auto& vector : PBKDF2_VECTORS) {
        // Two hex digits stand for one byte, so the vector sets the output length. The 50-digit
        // one asks for 25 bytes, more than the 20 of one SHA-1 output, and so needs a second block
        // cut to 5 bytes.
        auto derived = Pbkdf2HmacSha1(AsBytes(vector.password), AsBytes(vector.salt), vector.iterations,
                                      vector.derived.size() / 2);
        EXPECT_EQ(ToHex(derived), vector.derived) << vector.password.size() << "-byte password, " << vector.iterations;
    }
}

TEST(Pbkdf2, LongerOutputExtendsTheShorterAndShortSaltsAreTaken) {
    // A key of 32 bytes and the IV after it come from one 48-byte derivation with an 8-byte salt.
    Bytes salt = {1, 2, 3, 4, 5, 6, 7, 8};
    Bytes key = Pbkdf2HmacSha1(AsBytes("secret"), salt, 1000, 32);
    Bytes keyAndIv = Pbkdf2HmacSha1(AsBytes("secret"), salt, 1000, 48);
    ASSERT_EQ(keyAndIv.size(), 48u);
    // PBKDF2 computes its 20-byte blocks independently and joins them, so the requested length
    // only decides where the output is cut. 32 bytes are one block and 12 bytes, 48 are two blocks
    // and 8 bytes, and the first 32 agree.
    EXPECT_TRUE(std::equal(key.begin(), key.end(), keyAndIv.begin()));
    // An empty password and an empty salt are accepted, and the password still affects the result.
    EXPECT_NE(Pbkdf2HmacSha1(AsBytes(""), {}, 1, 20), Pbkdf2HmacSha1(AsBytes("x"), {}, 1, 20));
    // At least one iteration is needed to produce any output, so 0 throws.
    EXPECT_THROW(Pbkdf2HmacSha1(AsBytes("p"), salt, 0, 16), std::invalid_argument);
}

TEST(SecureRandom, FillsTheRequestedLengthWithFreshBytes) {
    auto first = SecureRandomBytes(32);
    auto second = SecureRandomBytes(32);
    ASSERT_TRUE(first.Ok() && second.Ok());
    ASSERT_EQ(first->size(), 32u);
    // Equal or all-zero 256-bit draws would mean the source is not random at all.
    EXPECT_NE(*first, *second);
    // Catches a buffer that was sized but never filled.
    EXPECT_NE(*first, Bytes(32, 0));
    // Asking for nothing is a success with an empty result, not an error.
    auto none = SecureRandomBytes(0);
    ASSERT_TRUE(none.Ok());
    EXPECT_TRUE(none->empty());
}

TEST(Base64, MatchesRfc4648AndRoundTrips) {
    const std::pair<std::string, std::string> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Encode(AsBytes(plain)), encoded);
        auto decoded = Base64Decode(encoded);
        ASSERT_TRUE(decoded.Ok()) << encoded << ": " << decoded.ErrorText();
        EXPECT_EQ(AsText(*decoded), plain);
    }
    // Every byte value, in every position of a 3-byte group.
    Bytes all(256 + 2);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
    // Lengths 254 to 258 leave remainders 2, 0, 1, 2 and 0 when divided by 3, so each form of
    // ending occurs: one padding sign, none and two. Bytes 256 and 257 wrap round to 0 and 1.
    for (size_t length = 254; length <= all.size(); ++length) {
        ByteView data(all.data(), length);
        auto decoded = Base64Decode(Base64Encode(data));
        ASSERT_TRUE(decoded.Ok());
        EXPECT_TRUE(std::equal(decoded->begin(), decoded->end(), data.begin(), data.end())) << length;
    }
}

TEST(Base64, RefusesMalformedText) {
    // Every text after the first two has a length divisible by 4, so it passes the length rule and
    // must fail on its characters. Padding is valid only at the very end: Zg==Zg== fails at offset
    // 2 because another group follows, and Z=== at offset 1 because a single character holds just
    // 6 bits, less than a byte.
    const std::pair<std::string, std::string> cases[] = {
        {"Zg=", "multiple of 4"},
        {"Zm9vY", "multiple of 4"},
        {"Zm9v\nAA=", "invalid character at offset 4"},
        {"Zm8 ", "invalid character at offset 3"},
        {"Zm-v", "invalid character at offset 2"},
        {"Zm9\x80", "invalid character at offset 3"},
        {"Zg\0="s, "invalid character at offset 2"},
        {"Zg==Zg==", "offset 2"},
        {"Z===", "offset 1"},
        {"====", "offset 0"},
        {"Zm=v", "offset 2"},
    };
    for (const auto& [text, fragment] : cases) {
        auto decoded = Base64Decode(text);
        ASSERT_FALSE(decoded.Ok()) << "'" << text << "' decoded";
        EXPECT_NE(decoded.ErrorText().find(fragment), std::string::npos) << text << ": " << decoded.ErrorText();
    }
}

} // namespace
} // namespace skiff::engine
