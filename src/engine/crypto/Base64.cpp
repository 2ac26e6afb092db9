// Base64 text. Encoding is OpenSSL's; decoding is written here because OpenSSL's block decoder skips white
// space and returns padding as data bytes, where callers need a refusal of anything but canonical text.
#include "engine/crypto/Base64.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

namespace skiff::engine {

namespace {

constexpr std::array<int8_t, 256> DecodeTable() {
    std::array<int8_t, 256> table{};
    table.fill(-1);
    constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) table[static_cast<uint8_t>(ALPHABET[i])] = static_cast<int8_t>(i);
    return table;
}

constexpr auto DECODE = DecodeTable();

} // namespace

std::string Base64Encode(ByteView data) {
    // Whole groups of 3 input bytes per piece, so that pieces join without padding in between.
    constexpr size_t PIECE = 3 * (size_t{1} << 28);
    std::string text((data.size() + 2) / 3 * 4, '\0');
    size_t written = 0;
    while (!data.empty()) {
        size_t piece = std::min(data.size(), PIECE);
        // EVP_EncodeBlock writes a terminating NUL after the text; the string's own terminator slot takes
        // it for the last piece, and the next piece overwrites it otherwise.
        int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written), data.data(),
                                     static_cast<int>(piece));
        written += static_cast<size_t>(length);
        data = data.subspan(piece);
    }
    return text;
}

Result<Bytes> Base64Decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return MakeError("Base64 text length " + std::to_string(text.size()) + " is not a multiple of 4");
    size_t padding = 0;
    if (!text.empty() && text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

    Bytes bytes;
    bytes.reserve(text.size() / 4 * 3);
    size_t dataEnd = text.size() - padding;
    uint32_t group = 0;
    for (size_t i = 0; i < dataEnd; ++i) {
        int8_t value = DECODE[static_cast<uint8_t>(text[i])];
        if (value < 0) {
            if (text[i] == '=')
                return MakeError("Base64 padding '=' at offset " + std::to_string(i) + " is not at the end");
            return MakeError("Base64 text has an invalid character at offset " + std::to_string(i));
        }
        group = group << 6 | static_cast<uint32_t>(value);
        if (i % 4 == 3) {
            bytes.push_back(static_cast<uint8_t>(group >> 16));
            bytes.push_back(static_cast<uint8_t>(group >> 8));
            bytes.push_back(static_cast<uint8_t>(group));
            group = 0;
        }
    }
    // The last group holds 2 characters (one byte) or 3 characters (two bytes) before its padding.
    if (padding == 2) {
        bytes.push_back(static_cast<uint8_t>(group >> 4));
    } else if (padding == 1) {
        bytes.push_back(static_cast<uint8_t>(group >> 10));
        bytes.push_back(static_cast<uint8_t>(group >> 2));
    }
    return bytes;
}

} // namespace skiff::engine
