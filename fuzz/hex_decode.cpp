// Fuzz target: hexadecimal text to bytes. Decoding is strict and exact: what decodes encodes back to the
// same text in lower case, and any bytes encode to text that decodes back to them.
#include "engine/crypto/Hex.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto bytes = FromHex(text);
    if (bytes.Ok()) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (ToHex(*bytes) != lower) __builtin_trap();
    }
    auto back = FromHex(ToHex(ByteView(data, size)));
    if (!back.Ok() || back->size() != size || !std::equal(back->begin(), back->end(), data)) __builtin_trap();
    return 0;
}
