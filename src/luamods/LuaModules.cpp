// Registration of the native Lua modules in package.preload, Debian's prebuilt ones included.
#include "luamods/LuaModules.h"

// Debian's modules ship no usable headers for these entry points, so they are declared here.
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace skiff::luamods {
namespace {

struct Preload {
    const char* name;
    lua_CFunction open;
};

constexpr Preload PRELOADS[] = {
    {"struct", luaopen_struct},
    {"sproto.core", luaopen_sproto_core},
    {"pb", luaopen_pb},
    {"pb.io", luaopen_pb_io},
    {"pb.conv", luaopen_pb_conv},
    {"pb.buffer", luaopen_pb_buffer},
    {"pb.slice", luaopen_pb_slice},
    {"lpeg", luaopen_lpeg},
    {"cjson", luaopen_cjson},
    {"cjson.safe", luaopen_cjson_safe},
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
};

} // namespace

void OpenLibraries(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const Preload& preload : PRELOADS) {
        lua_pushcfunction(L, preload.open);
        lua_setfield(L, -2, preload.name);
    }
    lua_pop(L, 2);
}

} // namespace skiff::luamods
