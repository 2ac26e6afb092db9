// Fuzzes the pb module with outside bytes: messages decoded against fixed schemas under varying options
// (then re-encoded), the bytes loaded as a descriptor set in a fresh state, and read through pb.slice.
// The low bits of the first input byte pick the path, the high bits the options.
#include "FuzzLuaState.h"
#include "PbFuzzSchemas.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr const char* PER_INPUT = R"lua(
    local input = ...
    local selector = input:byte(1) or 0
    local kind = selector % 8
    local body = input:sub(2)
    pb.option(selector % 16 >= 8 and 'int64_as_hexstring' or 'int64_as_number')
    pb.option(selector % 32 >= 16 and 'use_default_metatable' or 'auto_default_values')
    pb.option(selector % 64 >= 32 and 'enum_as_value' or 'enum_as_name')
    pb.option(selector % 128 >= 64 and 'decode_default_message' or 'no_decode_default_message')
    if kind == 3 then
        local saved = pb.state(nil)
        local ok = pcall(pb.load, body)
        if ok then
            for name in pb.types() do pcall(pb.decode, name, '') end
        end
        pb.state(saved)
        return
    end
    if kind == 4 then
        local count = (body:byte(1) or 0) % 8
        local alphabet = 'vdqsbfFijuxyIJUXY@c'
        local format = body:sub(2, count + 1):gsub('.', function(c)
            local i = c:byte() % #alphabet + 1
            return alphabet:sub(i, i)
        end)
        local s = slice.new(body:sub(count + 2))
        s:unpack(format, 3)
        return
    end
    local name = types[kind % 3 + 1]
    local decoded = pb.decode(name, body)
    pb.encode(name, decoded)
)lua";

skiff::luamods::fuzz::FuzzLuaState& State() {
    static skiff::luamods::fuzz::FuzzLuaState state(
        "pb = require 'pb' slice = require 'pb.slice' types = { 'game.Item', 'kinds.Scalars', 'Person' }", PER_INPUT);
    static bool ready = [] {
        lua_State* L = state.L;
        for (auto [bytes, size] : {std::pair{PERSON_DESCRIPTOR, sizeof PERSON_DESCRIPTOR - 1},
                                   std::pair{GAME_DESCRIPTOR, sizeof GAME_DESCRIPTOR - 1},
                                   std::pair{KINDS_DESCRIPTOR, sizeof KINDS_DESCRIPTOR - 1}}) {
            lua_getglobal(L, "pb");
            lua_getfield(L, -1, "load");
            lua_pushlstring(L, bytes, size);
            lua_call(L, 1, 1);
            if (!lua_toboolean(L, -1)) return false;
            lua_settop(L, 0);
        }
        return true;
    }();
    if (!ready) std::abort();
    return state;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    State().Run(data, size);
    return 0;
}
