#pragma once
// Byte arrays and read-only byte views shared by the crypto primitives, and the views of text as bytes.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

using Bytes = std::vector<uint8_t>;
using ByteView = std::span<const uint8_t>;

// The bytes of a text as they are stored (UTF-8 for the host's texts); no copy.
inline ByteView AsBytes(std::string_view text) { return {reinterpret_cast<const uint8_t*>(text.data()), text.size()}; }

inline std::string AsText(ByteView bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

} // namespace skiff::engine
