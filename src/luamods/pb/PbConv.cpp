// The `pb.conv` module: the integer and floating-point conversions of the wire format, for scripts that
// build or read records by hand.
#include "luamods/LuaModules.h"
#include "luamods/pb/PbState.h"
#include "luamods/pb/PbWire.h"

#include <cstring>

namespace skiff::luamods::pb {
namespace {

// Each script function reads one argument, converts it between a plain value and its wire form,
// and returns one result. Integer arguments come in through CheckInteger as 64 raw bits, with an
// argument error when they can't be read as an integer. Integer results leave through Push, which
// lets the current state's options choose their Lua form, while decoded floats and doubles are
// pushed as plain Lua numbers.
uint64_t CheckInteger(lua_State* L, int index) {
    std::optional<uint64_t> value = ToInteger(L, index);
    if (!value)
        luaL_argerror(L, index, lua_pushfstring(L, "number/'#number' expected, got %s", luaL_typename(L, index)));
    return *value;
}

void Push(lua_State* L, uint64_t bits, bool isUnsigned = false) {
    PushInteger(L, CurrentState(L).options, bits, isUnsigned);
}

int EncodeInt32(lua_State* L) {
    // Keeps the low 32 bits and copies their sign upward: 4294967295 becomes -1, held as 64 one
    // bits, the form a negative int32 has on the wire.
    Push(L, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(CheckInteger(L, 1)))));
    return 1;
}
// Truncating and sign-extending a second time changes nothing, so one function serves both
// directions.
int DecodeInt32(lua_State* L) { return EncodeInt32(L); }

int EncodeUint32(lua_State* L) {
    Push(L, static_cast<uint32_t>(CheckInteger(L, 1)));
    return 1;
}
int DecodeUint32(lua_State* L) { return EncodeUint32(L); }

int EncodeSint32(lua_State* L) {
    Push(L, EncodeZigzag32(static_cast<int32_t>(CheckInteger(L, 1))));
    return 1;
}
int DecodeSint32(lua_State* L) {
    // Zigzag 1 decodes to -1; the step through int64_t fills the upper half with the sign.
    Push(L, static_cast<uint64_t>(static_cast<int64_t>(DecodeZigzag32(static_cast<uint32_t>(CheckInteger(L, 1))))));
    return 1;
}

int EncodeSint64(lua_State* L) {
    // Zigzag results need the full unsigned range: the smallest int64 maps to 2^64 - 1.
    Push(L, EncodeZigzag64(static_cast<int64_t>(CheckInteger(L, 1))), true);
    return 1;
}
int DecodeSint64(lua_State* L) {
    Push(L, static_cast<uint64_t>(DecodeZigzag64(CheckInteger(L, 1))));
    return 1;
}

int EncodeFloat(lua_State* L) {
    auto value = static_cast<float>(luaL_checknumber(L, 1));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Push(L, bits);
    return 1;
}
int DecodeFloat(lua_State* L) {
    auto bits = static_cast<uint32_t>(CheckInteger(L, 1));
    float value;
    std::memcpy(&value, &bits, sizeof value);
    lua_pushnumber(L, value);
    return 1;
}

int EncodeDouble(lua_State* L) {
    double value = luaL_checknumber(L, 1);
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    // A negative double has its top bit set, so the pattern must be pushed as unsigned.
    Push(L, bits, true);
    return 1;
}
int DecodeDouble(lua_State* L) {
    uint64_t bits = CheckInteger(L, 1);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    lua_pushnumber(L, value);
    return 1;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"encode_int32", EncodeInt32},
    {"decode_int32", DecodeInt32},
    {"encode_uint32", EncodeUint32},
    {"decode_uint32", DecodeUint32},
    {"encode_sint32", EncodeSint32},
    {"decode_sint32", DecodeSint32},
    {"encode_sint64", EncodeSint64},
    {"decode_sint64", DecodeSint64},
    {"encode_float", EncodeFloat},
    {"decode_float", DecodeFloat},
    {"encode_double", EncodeDouble},
    {"decode_double", DecodeDouble},
    {nullptr, nullptr},
};

} // namespace
} // namespace skiff::luamods::pb

extern "C" int luaopen_pb_conv(lua_State* L) {
    lua_newtable(L);
    // With a null name, luaL_register fills the table already on top of the stack and leaves it
    // there as the result.
    luaL_register(L, nullptr, skiff::luamods::pb::FUNCTIONS);
    return 1;
}
