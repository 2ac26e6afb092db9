#pragma once
// Lower-case hexadecimal text of bytes (two digits per byte) and its strict reverse.

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <string>
#include <string_view>

namespace skiff::engine {

std::string ToHex(ByteView bytes);

// Accepts upper- and lower-case digits; an odd length or a non-digit is an error naming its offset.
[[nodiscard]] Result<Bytes> FromHex(std::string_view text);

} // namespace skiff::engine
