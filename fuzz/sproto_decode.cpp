// Fuzzes the sproto core with outside bytes: messages decoded against a fixed schema (then re-encoded),
// 0-packed streams unpacked, and the bytes read as a binary schema. The first input byte picks the path.
#include "FuzzLuaState.h"
#include "SprotoFuzzSchema.h"

#include <string>

namespace {

constexpr const char* PER_INPUT = R"lua(
    local input = ...
    local kind = (input:byte(1) or 0) % 5
    local body = input:sub(2)
    if kind == 4 then
        local sp = core.newproto(body)
        if sp then
            core.deleteproto(sp)
        end
        return
    end
    if kind == 3 then
        body = core.unpack(body)
        kind = 0
    end
    local decoded = core.decode(types[kind + 1], body)
    core.encode(types[kind + 1], decoded)
)lua";

skiff::luamods::fuzz::FuzzLuaState& State() {
    static skiff::luamods::fuzz::FuzzLuaState state("core = require 'sproto.core'", PER_INPUT, "core.deleteproto(sp)");
    static bool ready = [] {
        lua_State* L = state.L;
        lua_getglobal(L, "core");
        lua_getfield(L, -1, "newproto");
        lua_pushlstring(L, SPROTO_FUZZ_SCHEMA, sizeof SPROTO_FUZZ_SCHEMA - 1);
        lua_call(L, 1, 1);
        if (!lua_isuserdata(L, -1)) std::abort();
        lua_setglobal(L, "sp");
        lua_settop(L, 0);
        return luaL_dostring(L, "types = { core.querytype(sp, 'Person'), core.querytype(sp, 'Data'), "
                                "core.querytype(sp, 'M') }") == 0;
    }();
    if (!ready) std::abort();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    State().Run(data, size);
    return 0;
}
