#pragma once
// The native Lua modules scripts load by name: registration in package.preload, and the C entry points of
// the modules written here (struct, sproto.core, pb and its companions).
//
// NOTE: How these modules raise errors. They call luaL_error (and the luaL_check* family) straight from C++
// frames that may hold non-trivial locals: a parser's stack of open groups, a string being built. That is
// sound because LuaJIT, on the 64-bit targets this host is built for, raises errors with the platform's C++
// unwinder ("external unwinding"), which runs those locals' destructors on the way to the protected call;
// tests/luamods/raise holds the check, and the sanitizer build's leak checker watches every error test.
// A Lua built with setjmp/longjmp would skip them: a port to one must first route these raises through the
// binder's raise-after-cleanup path (engine/lua/Dispatch.cpp: the C++ work returns first, then the error
// is raised from a frame with nothing left to destroy), as the host's own bindings do.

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
