#pragma once
// The native Lua modules scripts load by name: registration in package.preload, and the C entry points of
// the modules written here (struct, sproto.core, pb and its companions).

#include <lua.hpp>

extern "C" {
int luaopen_struct(lua_State* L);
int luaopen_sproto_core(lua_State* L);
int luaopen_pb(lua_State* L);
int luaopen_pb_io(lua_State* L);
int luaopen_pb_conv(lua_State* L);
int luaopen_pb_buffer(lua_State* L);
int luaopen_pb_slice(lua_State* L);
}

namespace skiff::luamods {

// Registers every native module in package.preload, so that `require` finds each one by its name:
// "struct", "sproto.core", "pb", "pb.io", "pb.conv", "pb.buffer", "pb.slice", and Debian's "lpeg", "cjson",
// "cjson.safe", "socket.core" and "mime.core". Call it after luaL_openlibs (it needs the package library).
// Nothing is opened until a script requires it.
void OpenLibraries(lua_State* L);

} // namespace skiff::luamods
