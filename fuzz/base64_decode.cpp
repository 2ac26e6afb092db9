// Fuzz target: Base64 decoding of any bytes refuses or decodes without fault, and encoding any bytes
// decodes back to them.
#include "engine/crypto/Base64.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = skiff::engine::Base64Decode(text);
    if (decoded.Ok() &&
        decoded->size() != size / 4 * 3 - (size > 0 && text.back() == '=') - (size > 1 && text[size - 2] == '='))
        __builtin_trap();

    auto roundTrip = skiff::engine::Base64Decode(skiff::engine::Base64Encode(skiff::engine::ByteView(data, size)));
    if (!roundTrip.Ok() || roundTrip->size() != size || !std::equal(roundTrip->begin(), roundTrip->end(), data))
        __builtin_trap();
    return 0;
}
