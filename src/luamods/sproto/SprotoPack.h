#pragma once
// 0-pack, the zero-byte compression sproto messages travel in: 8-byte words as a bit mask of their
// non-zero bytes followed by those bytes, with raw runs for dense data.

#include <optional>
#include <string>
#include <string_view>

namespace skiff::luamods::sproto {

// Packs `bytes`, padding the last word with zeros; the output matches the reference encoder byte for byte.
std::string Pack(std::string_view bytes);

// Unpacks a packed stream; the result is a whole number of words. Returns nullopt on a malformed stream.
std::optional<std::string> Unpack(std::string_view packed);

} // namespace skiff::luamods::sproto
