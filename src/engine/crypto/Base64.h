#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", "=" padding, no line breaks).

#include "engine/base/Result.h"
#include "engine/crypto/Bytes.h"

#include <string>
#include <string_view>

namespace skiff::engine {

std::string Base64Encode(ByteView data);

// Strict: the length must be a multiple of 4, every character must be of the alphabet, and "=" may only
// end the text (one or two of them). White space is refused, not skipped. The error names the offset.
[[nodiscard]] Result<Bytes> Base64Decode(std::string_view text);

} // namespace skiff::engine
