// Preparing a dotted path's key strings and reading the path with them.
#include "engine/lua/ScriptPath.h"

namespace skiff::engine::lua {

ScriptPath::ScriptPath(std::string path) : mPath(std::move(path)) {
    size_t start = 0;
    for (;;) {
        size_t dot = mPath.find('.', start);
        mSegments.emplace_back(mPath, start, dot == std::string::npos ? std::string::npos : dot - start);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

ScriptPath::~ScriptPath() { Release(); }

void ScriptPath::Release() const {
    // References into a closed state went with it; those of a live one are given back.
    if (std::shared_ptr<StateCore> core = mPreparedCore.lock(); core != nullptr && core->open && core->L != nullptr)
        for (int ref : mKeyRefs) luaL_unref(core->L, LUA_REGISTRYINDEX, ref);
    mKeyRefs.clear();
    mPreparedFor = nullptr;
    mPreparedCore.reset();
}

void ScriptPath::Prepare(StateCore& core) const {
    Release();
    for (const std::string& segment : mSegments) {
        lua_pushlstring(core.L, segment.data(), segment.size());
        mKeyRefs.push_back(luaL_ref(core.L, LUA_REGISTRYINDEX));
    }
    mPreparedFor = &core;
    mPreparedCore = core.weak_from_this();
}

bool ScriptPath::PushValue(StateCore& core) const {
    // The same address with a live weak reference is the same state: a new state at a freed address
    // finds the old reference expired.
    if (mPreparedFor != &core || mPreparedCore.expired()) Prepare(core);
    lua_State* L = core.L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, mKeyRefs[0]);
    lua_rawget(L, LUA_GLOBALSINDEX);
    for (size_t step = 1; step < mKeyRefs.size(); ++step) {
        if (!lua_istable(L, -1)) return false;
        lua_rawgeti(L, LUA_REGISTRYINDEX, mKeyRefs[step]);
        lua_rawget(L, -2);
    }
    return true;
}

} // namespace skiff::engine::lua
