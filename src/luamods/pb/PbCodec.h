#pragma once
// Conversion between Lua tables and protobuf messages of a loaded type, following the current state's
// options (defaults, enum and 64-bit integer forms, hooks).

#include "luamods/pb/PbState.h"

#include <string>
#include <string_view>

namespace skiff::luamods::pb {

// Encodes the table at `index` as a message of `type`, appending the bytes to `out`. Values of the wrong
// kind raise argument errors at argument #2 naming the field.
void EncodeMessage(lua_State* L, const Type& type, int index, std::string& out);

// Decodes `bytes` as a message of `type` and pushes the result table. With `target` (a stack index, or 0
// for none) the fields go into that table and no defaults are applied. Malformed bytes raise errors that
// name the problem and its 1-based offset.
void DecodeMessage(lua_State* L, const Type& type, std::string_view bytes, int target);

} // namespace skiff::luamods::pb
