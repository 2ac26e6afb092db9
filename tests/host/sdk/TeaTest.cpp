// The TEA cipher: the standard test vector, padding lengths, round trips, and every refusal with its
// exact text; random cipher texts of every short length never crash.
#include "host/sdk/Tea.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

namespace skiff::host {
namespace {

using engine::Bytes;

// Pins down the cipher both through Encode and Decode and through the raw block functions, which
// change eight bytes in place at an offset. The raw functions let a case see the padding that
// Decode strips, or build a block whose padding is invalid. Refusals are exceptions whose text
// MessageOf extracts, while TryDecode hands the same text back as a value.
const Bytes KEY = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

Tea Keyed(const Bytes& key = KEY) {
    Tea tea;
    tea.SetKey(key);
    return tea;
}

// Catches std::invalid_argument alone, so an exception of an unrelated type escapes and fails the
// test instead of being compared as text.
std::string MessageOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "(no error)";
}

TEST(Tea, ZeroBlockUnderZeroKeyGivesTheStandardVector) {
    Bytes block(8, 0);
    const Bytes key(16, 0);
    Tea::_TeaEncrypt(block.data(), 0, key.data());
    // A fixed expected block is needed because a round trip would also succeed if both directions
    // shared the same mistake.
    EXPECT_EQ(block, (Bytes{0x0A, 0x3A, 0xEA, 0x41, 0x40, 0xA9, 0xBA, 0x94}));
    Tea::_TeaDecrypt(block.data(), 0, key.data());
    EXPECT_EQ(block, Bytes(8, 0));
}

TEST(Tea, EncodePadsToWholeBlocksAndDecodeRestores) {
    struct Case {
        int size;
        size_t encoded;
        uint8_t padding;
    };
    const Tea tea = Keyed();
    // The padding is 8 - size % 8, so it is never zero: 13 bytes gain 3, and 8 bytes gain a whole
    // block of 8, giving 16.
    for (const Case& c : {Case{1, 8, 7}, Case{7, 8, 1}, Case{8, 16, 8}, Case{13, 16, 3}}) {
        Bytes plain(static_cast<size_t>(c.size));
        // Distinct bytes from 0xA0 up reveal swapped positions and cannot be mistaken for padding
        // values, which run from 1 to 8.
        for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(0xA0 + i);
        const Bytes cipher = tea.Encode(plain, 0, c.size);
        ASSERT_EQ(cipher.size(), c.encoded) << c.size;
        Bytes raw = cipher;
        for (size_t at = 0; at < raw.size(); at += 8) Tea::_TeaDecrypt(raw.data(), at, KEY.data());
        EXPECT_EQ(Bytes(raw.begin(), raw.begin() + c.size), plain) << c.size;
        // The two arguments are count and value: for 13 bytes this is three bytes of 3.
        EXPECT_EQ(Bytes(raw.begin() + c.size, raw.end()), Bytes(c.padding, c.padding)) << c.size;
        EXPECT_EQ(tea.Decode(cipher, 0, static_cast<int>(cipher.size())), plain) << c.size;
    }
}

TEST(Tea, BlocksAreEncipheredEachOnTheirOwn) {
    const Tea tea = Keyed();
    const Bytes twice = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    const Bytes cipher = tea.Encode(twice, 0, 16);
    // Equal plain blocks give equal cipher blocks, so nothing is chained from one to the next. The
    // third block holds just the padding and is not compared.
    EXPECT_EQ(Bytes(cipher.begin(), cipher.begin() + 8), Bytes(cipher.begin() + 8, cipher.begin() + 16));
}

TEST(Tea, EncodeTakesTheRangeAndLeavesTheBufferAlone) {
    const Tea tea = Keyed();
    const Bytes buffer = {'x', 'a', 'b', 'c', 'y'};
    // Start 1 and length 3 select a, b and c. With five bytes of padding that makes one block,
    // hence the 8 passed to Decode.
    const Bytes cipher = tea.Encode(buffer, 1, 3);
    EXPECT_EQ(tea.Decode(cipher, 0, 8), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(buffer, (Bytes{'x', 'a', 'b', 'c', 'y'}));
}

TEST(Tea, RefusalsCarryTheirExactTexts) {
    Tea none;
    const Tea tea = Keyed();
    const Bytes eight(8, 1);
    // The values 0 and 9 lie just outside the valid padding range of 1 to 8. The blocks are
    // enciphered with KEY so that Decode recovers exactly these bytes and reaches its padding
    // check.
    Bytes zeroPadding(8, 0), ninePadding(8, 9);
    Tea::_TeaEncrypt(zeroPadding.data(), 0, KEY.data());
    Tea::_TeaEncrypt(ninePadding.data(), 0, KEY.data());
    struct Case {
        std::function<void()> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { none.Encode(eight, 0, 8); }, "TEA key is null. Set 16 bytes key before encode."},
        {[&] { none.Decode(eight, 0, 8); }, "TEA key is null. Set 16 bytes key before decode."},
        {[&] { tea.Encode(eight, 0, 0); }, "TEA can't encode an empty buffer."},
        {[&] { tea.Encode(eight, 0, -3); }, "TEA can't encode an empty buffer."},
        {[&] { tea.Decode(eight, 0, 0); }, "TEA can't decode an empty buffer."},
        {[&] { tea.Decode(zeroPadding, 0, 8); }, "TEA PKCS7 padding error."},
        {[&] { tea.Decode(ninePadding, 0, 8); }, "TEA PKCS7 padding error."},
        {[&] { none.SetKey(Bytes(15, 0)); }, "TEA key must be 16 bytes.15"},
        {[&] { none.SetKey(Bytes(17, 0)); }, "TEA key must be 16 bytes.17"},
        {[&] { none.SetKey(Bytes{}); }, "TEA key must be 16 bytes.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(MessageOf(c.call), c.message);
    // Runs after the refused SetKey calls, so it shows that a key of the wrong length is not
    // stored.
    EXPECT_FALSE(none.Key().has_value());
    // Offset 4 with length 8 would end at 12 in an eight-byte buffer. That it is refused matters
    // here, not the wording.
    EXPECT_NE(MessageOf([&] { tea.Encode(eight, 4, 8); }), "(no error)");
}

TEST(Tea, RandomCipherTextsOfEveryShortLengthDecodeOrAreRefused) {
    const Tea tea = Keyed();
    // The fixed seed makes each run try the same bytes, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int length = 0; length <= 40; ++length) {
        for (int round = 0; round < 20; ++round) {
            Bytes cipher(static_cast<size_t>(length));
            for (uint8_t& byte : cipher) byte = static_cast<uint8_t>(random());
            auto plain = tea.TryDecode(cipher);
            if (length == 0) {
                EXPECT_FALSE(plain);
                continue;
            }
            if (plain) {
                // Strictly shorter, because accepted padding removes at least one byte.
                EXPECT_LT(plain->size(), cipher.size());
            } else {
                EXPECT_EQ(plain.ErrorText(), "TEA PKCS7 padding error.");
            }
        }
    }
}

TEST(Tea, TrailingBytesOfAPartialBlockStayAsTheyAre) {
    const Tea tea = Keyed();
    Bytes cipher = tea.Encode(Bytes{1, 2, 3}, 0, 3);
    // Two bytes past the last whole block: left undeciphered, the last one (2) taken as the padding.
    cipher.push_back(7);
    cipher.push_back(2);
    // Ten bytes less two leave the deciphered block whole, so its own five padding bytes of 5 come
    // out as data.
    EXPECT_EQ(tea.Decode(cipher, 0, static_cast<int>(cipher.size())), (Bytes{1, 2, 3, 5, 5, 5, 5, 5}));
}

} // namespace
} // namespace skiff::host
