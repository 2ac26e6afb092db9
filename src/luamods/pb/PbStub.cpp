/*
 * Provides pb module openers that each return a new empty table, leaving one value on the stack.
 */
#include "luamods/LuaModules.h"
extern "C" int luaopen_pb(lua_State* L) { lua_newtable(L); return 1; }
extern "C" int luaopen_pb_io(lua_State* L) { lua_newtable(L); return 1; }
extern "C" int luaopen_pb_conv(lua_State* L) { lua_newtable(L); return 1; }
extern "C" int luaopen_pb_buffer(lua_State* L) { lua_newtable(L); return 1; }
extern "C" int luaopen_pb_slice(lua_State* L) { lua_newtable(L); return 1; }
