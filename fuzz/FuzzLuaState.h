#pragma once
// A Lua state with the native modules for fuzz targets: a chunk compiled once runs on each input under
// pcall, so Lua errors are ordinary outcomes and only crashes, sanitizer reports and leaks are findings.

#include "luamods/LuaModules.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace skiff::luamods::fuzz {

class FuzzLuaState {
public:
    // `setup` runs once; `perInput` is compiled once and called with the input as its one argument;
    // `teardown` runs before the state closes (to free what setup made outside the Lua heap).
    FuzzLuaState(const char* setup, const char* perInput, const char* teardown = "")
        : L(luaL_newstate()), mTeardown(teardown) {
        if (!L) std::abort();
        luaL_openlibs(L);
        OpenLibraries(L);
        if (luaL_dostring(L, setup) != 0) Fatal("setup");
        if (luaL_loadstring(L, perInput) != 0) Fatal("per-input chunk");
        mChunk = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~FuzzLuaState() {
        if (luaL_dostring(L, mTeardown) != 0) Fatal("teardown");
        lua_close(L);
    }
    FuzzLuaState(const FuzzLuaState&) = delete;
    FuzzLuaState& operator=(const FuzzLuaState&) = delete;

    void Run(const uint8_t* data, size_t size) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, mChunk);
        lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
        // A Lua error is the decoder refusing bad bytes: expected, and not a finding.
        if (lua_pcall(L, 1, 0, 0) != 0 && std::getenv("SKIFF_FUZZ_VERBOSE"))
            std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
        lua_settop(L, 0);
        // Garbage userdata owns C++ memory; collecting it now keeps the fuzzer's leak checks exact.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }

    lua_State* L;

private:
    [[noreturn]] void Fatal(const char* what) {
        std::fprintf(stderr, "fuzz %s failed: %s\n", what, lua_tostring(L, -1));
        std::abort();
    }

    const char* mTeardown;
    int mChunk = LUA_NOREF;
};

} // namespace skiff::luamods::fuzz
