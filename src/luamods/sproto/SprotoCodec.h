#pragma once
// Conversion between Lua tables and sproto messages of a schema type.

#include "luamods/sproto/SprotoSchema.h"

#include <lua.hpp>

#include <string>
#include <string_view>

namespace skiff::luamods::sproto {

// Encodes the table at `index` as a message of `type`. Values of the wrong kind, nesting past 64 levels
// and results over 16 MiB raise Lua errors naming the field.
std::string EncodeTable(lua_State* L, const Type& type, int index);

// Decodes the message at the start of `bytes` into the table at `tableIndex` and returns the bytes it
// took; bytes after it are ignored. Malformed bytes raise the Lua error "decode error".
size_t DecodeTable(lua_State* L, const Type& type, std::string_view bytes, int tableIndex);

// Pushes a table holding a placeholder value for every field of `type`.
void PushDefaults(lua_State* L, const Type& type);

} // namespace skiff::luamods::sproto
