// Hexadecimal text of digests and cipher texts.
#include "engine/crypto/Hex.h"

namespace skiff::engine {

namespace {

// Converts between bytes and hexadecimal text, writing lower-case digits and reading either case,
// with -1 from the digit lookup marking a character that FromHex must refuse.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string ToHex(ByteView bytes) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text(bytes.size() * 2, '0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // High half first: byte 0xAF gives 'a' (10) and then 'f' (15).
        text[2 * i] = DIGITS[bytes[i] >> 4];
        text[2 * i + 1] = DIGITS[bytes[i] & 0x0F];
    }
    return text;
}

Result<Bytes> FromHex(std::string_view text) {
    if (text.size() % 2 != 0) return MakeError("hex text has an odd length (" + std::to_string(text.size()) + ")");
    Bytes bytes(text.size() / 2);
    for (size_t i = 0; i < bytes.size(); ++i) {
        int high = DigitValue(text[2 * i]);
        int low = DigitValue(text[2 * i + 1]);
        // The high digit is tested first, so the error names the earlier bad character: "1g"
        // reports offset 1.
        if (high < 0 || low < 0)
            return MakeError("hex text has a non-digit at offset " + std::to_string(high < 0 ? 2 * i : 2 * i + 1));
        bytes[i] = static_cast<uint8_t>(high << 4 | low);
    }
    return bytes;
}

} // namespace skiff::engine
