// The pb state userdata and its tables, the defaults of message types, and the Lua <-> integer rules.
#include "luamods/pb/PbState.h"

#include "luamods/pb/PbBuffer.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

namespace skiff::luamods::pb {
namespace {

// Keeps one current State per Lua state as a userdata in the registry and converts values between
// Lua and the wire. CurrentState creates that userdata on demand, SwapState exchanges it, and
// PushStateTable reaches the tables in its environment. PushDefaults looks there for an installed
// defaults table, then a cached one, and otherwise builds one from the type's fields through
// PushEnum and PushInteger. Those two also shape integers by the state's options, and
// ParseIntegerText can read back the text that PushInteger writes.
constexpr const char* STATE_META = "pb.State";
constexpr const char* STATE_KEY = "skiff.pb.state";

int CollectState(lua_State* L) {
    auto state = static_cast<State*>(luaL_checkudata(L, 1, STATE_META));
    // Lua releases the userdata block itself, so only the destructor is run here, matching the
    // placement new in PushNewState.
    state->~State();
    return 0;
}

// Pushes a new state userdata with its environment of empty tables.
State& PushNewState(lua_State* L) {
    auto state = new (lua_newuserdata(L, sizeof(State))) State();
    // The metatable is pushed either way, but the result is nonzero only when it was just created,
    // so __gc is installed once.
    if (luaL_newmetatable(L, STATE_META)) {
        lua_pushcfunction(L, CollectState);
        lua_setfield(L, -2, "__gc");
    }
    lua_setmetatable(L, -2);
    lua_createtable(L, 0, 4);
    for (const char* slot : {ENV_DEFAULTS, ENV_CACHE, ENV_HOOKS, ENV_ENCODE_HOOKS}) {
        lua_newtable(L);
        lua_setfield(L, -2, slot);
    }
    // As the environment of the userdata, the tables are kept alive by it and swapped along with
    // it.
    lua_setfenv(L, -2);
    return *state;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character that IsHexDigit accepts. Setting bit 0x20 folds upper case to lower, so 'F'
// becomes 'f' and yields 15.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return (c | 0x20) - 'a' + 10;
}

} // namespace

// The returned reference points into the userdata, so it holds only while the registry, the stack
// or the script keeps that userdata alive; after SwapState, fetch it again.
State& CurrentState(lua_State* L, bool push) {
    lua_getfield(L, LUA_REGISTRYINDEX, STATE_KEY);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        PushNewState(L);
        lua_pushvalue(L, -1);
        lua_setfield(L, LUA_REGISTRYINDEX, STATE_KEY);
    }
    auto state = static_cast<State*>(lua_touserdata(L, -1));
    if (!push) lua_pop(L, 1);
    return *state;
}

void SwapState(lua_State* L, int index) {
    // Made absolute first, because CurrentState pushes the old userdata and would shift a relative
    // index.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    CurrentState(L, true);
    if (lua_isnil(L, index)) {
        // A nil registry entry makes the next CurrentState call build the fresh state.
        lua_pushnil(L);
    } else {
        luaL_checkudata(L, index, STATE_META);
        lua_pushvalue(L, index);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, STATE_KEY);
}

void CheckNotBusy(lua_State* L) {
    if (CurrentState(L).busy > 0)
        luaL_error(L, "types cannot be loaded or cleared while a message is being encoded or decoded");
}

void PushStateTable(lua_State* L, const char* slot) {
    CurrentState(L, true);
    lua_getfenv(L, -1);
    lua_getfield(L, -1, slot);
    // Moves the wanted table into the userdata's stack place, leaving the environment on top, so a
    // single pop leaves just that table.
    lua_replace(L, -3);
    lua_pop(L, 1);
}

void ClearDefaultsCache(lua_State* L) {
    CurrentState(L, true);
    lua_getfenv(L, -1);
    lua_newtable(L);
    lua_setfield(L, -2, ENV_CACHE);
    lua_pop(L, 2);
}

// ---- Defaults ----

namespace {

void PushZero(lua_State* L, const Options& options, const Field& field) {
    switch (field.type) {
    case FieldType::Bool: lua_pushboolean(L, false); break;
    case FieldType::String:
    case FieldType::Bytes: lua_pushliteral(L, ""); break;
    case FieldType::Enum: PushEnum(L, options, field.typeRef, 0); break;
    default: lua_pushnumber(L, 0); break;
    }
}

// The value of a `[default = ...]` text, as decoding would give it.
void PushDefaultText(lua_State* L, const Options& options, const Field& field, const std::string& text) {
    switch (field.type) {
    case FieldType::Double:
    case FieldType::Float: lua_pushnumber(L, std::strtod(text.c_str(), nullptr)); break;
    case FieldType::Bool: lua_pushboolean(L, text == "true"); break;
    case FieldType::String:
    case FieldType::Bytes: lua_pushlstring(L, text.data(), text.size()); break;
    case FieldType::Enum: {
        const Field* value = field.typeRef ? field.typeRef->FindField(text) : nullptr;
        // A default that names no known enum value is passed on as its raw text.
        if (value)
            PushEnum(L, options, field.typeRef, value->number);
        else
            lua_pushlstring(L, text.data(), text.size());
        break;
    }
    default: {
        std::optional<uint64_t> bits = ParseIntegerText(text);
        // Text that does not parse as an integer counts as 0.
        PushInteger(L, options, bits.value_or(0), IsUnsigned64(field.type));
        break;
    }
    }
}

} // namespace

void PushDefaults(lua_State* L, const Type& type) {
    // Tables installed by the script win over the cache, so they are looked up first.
    PushStateTable(L, ENV_DEFAULTS);
    lua_getfield(L, -1, type.name.c_str());
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 2);
    PushStateTable(L, ENV_CACHE);
    lua_getfield(L, -1, type.name.c_str());
    if (!lua_isnil(L, -1)) {
        lua_remove(L, -2);
        return;
    }
    lua_pop(L, 1);
    const Options& options = CurrentState(L).options;
    lua_newtable(L);
    for (const auto& [number, field] : type.byNumber) {
        // These fields get no entry, and neither do fields outside proto3 that lack an explicit
        // default, so a lookup of them gives nil.
        if (field->repeated || field->InOneof() || field->type == FieldType::Message || field->type == FieldType::Group)
            continue;
        if (field->defaultValue)
            PushDefaultText(L, options, *field, *field->defaultValue);
        else if (type.isProto3)
            PushZero(L, options, *field);
        else
            continue;
        lua_setfield(L, -2, field->name.c_str());
    }
    // So the table can serve directly as a metatable of decoded messages.
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, type.name.c_str());
    lua_remove(L, -2);
}

// ---- Integers ----

std::optional<uint64_t> ParseIntegerText(std::string_view text) {
    bool negative = false;
    size_t at = 0;
    while (at < text.size() && (text[at] == '#' || text[at] == '+' || text[at] == '-')) {
        negative ^= text[at] == '-';
        ++at;
    }
    uint64_t value = 0;
    size_t digits = 0;
    if (text.size() - at >= 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        for (at += 2; at < text.size() && IsHexDigit(text[at]); ++at, ++digits)
            value = (value << 4) | static_cast<uint64_t>(HexValue(text[at]));
    } else {
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, ++digits)
            value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    }
    // Requires at least one digit and no trailing characters, which turns away "", "#", "0x" and
    // "12a".
    if (digits == 0 || at != text.size()) return std::nullopt;
    return negative ? ~value + 1 : value;
}

std::optional<uint64_t> ToInteger(lua_State* L, int index) {
    int kind = lua_type(L, index);
    if (kind == LUA_TSTRING) {
        // Every string of the integer grammar is read exactly, "0x..." and plain decimals included: a
        // trip through a double would lose the low bits of 64-bit values. Other numeric strings ("1.5",
        // "1e3") are converted as numbers.
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (std::optional<uint64_t> exact = ParseIntegerText({text, length})) return exact;
        if (!lua_isnumber(L, index)) return std::nullopt;
    }
    if (kind != LUA_TNUMBER && kind != LUA_TSTRING) return std::nullopt;
    lua_Number number = std::trunc(lua_tonumber(L, index));
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // The upper bound is exclusive because 2^63 itself does not fit in int64_t, while -2^63 does.
    if (!(number >= -9223372036854775808.0 && number < 9223372036854775808.0))
        luaL_error(L, "number has no integer representation");
    return static_cast<uint64_t>(static_cast<int64_t>(number));
}

void PushInteger(lua_State* L, const Options& options, uint64_t bits, bool isUnsigned) {
    auto value = static_cast<int64_t>(bits);
    // Values that fit int32 or uint32 stay plain numbers in all modes; 4294967295 is a number, and
    // 4294967296 is the first positive value that can become text.
    bool wide = isUnsigned ? bits > 0xffffffffull : (value < INT32_MIN || value > 0xffffffffll);
    if (options.int64 == Int64Mode::Number || !wide) {
        // Without an integer subtype the bit pattern is read as signed, even for unsigned types.
        lua_pushnumber(L, static_cast<lua_Number>(value));
        return;
    }
    char text[32];
    bool negative = !isUnsigned && value < 0;
    // Negating the unsigned bits avoids signed overflow for the smallest int64. For -2^40 the
    // magnitude is 1099511627776, giving "#-1099511627776" or "#-0x10000000000".
    uint64_t magnitude = negative ? ~bits + 1 : bits;
    if (options.int64 == Int64Mode::String)
        std::snprintf(text, sizeof text, "#%s%" PRIu64, negative ? "-" : "", magnitude);
    else
        std::snprintf(text, sizeof text, "#%s0x%" PRIX64, negative ? "-" : "", magnitude);
    lua_pushstring(L, text);
}

void PushEnum(lua_State* L, const Options& options, const Type* enumType, int64_t value) {
    if (!options.enumAsValue && enumType && enumType->isEnum) {
        // The number lookup does not see aliases, so a shared number yields the first name given
        // to it.
        if (const Field* named = enumType->FindField(static_cast<int32_t>(value))) {
            lua_pushlstring(L, named->name.data(), named->name.size());
            return;
        }
    }
    PushInteger(L, options, static_cast<uint64_t>(value), false);
}

// ---- Data arguments ----

std::optional<std::string_view> ToData(lua_State* L, int index) {
    // Compares the exact type, so numbers are not taken as strings. The returned view borrows the
    // bytes and copies nothing; the caller must keep the Lua value in place while using it.
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t length = 0;
        const char* data = lua_tolstring(L, index, &length);
        return std::string_view(data, length);
    }
    if (Buffer* buffer = TestBuffer(L, index)) return std::string_view(buffer->bytes);
    if (Slice* slice = TestSlice(L, index)) return slice->Unread();
    return std::nullopt;
}

std::string_view CheckData(lua_State* L, int index) {
    std::optional<std::string_view> data = ToData(L, index);
    if (!data)
        luaL_argerror(L, index, lua_pushfstring(L, "string/buffer/slice expected, got %s", luaL_typename(L, index)));
    return *data;
}

// Negative positions count from the end: with length 5, (-3, -1) becomes (3, 5) and then the
// half-open bounds 2 and 5. A pair that crosses after clamping gives the empty range 0, 0.
void RangeArguments(lua_State* L, int index, size_t length, size_t& begin, size_t& end) {
    auto position = [&](lua_Integer value) -> lua_Integer {
        if (value < 0) value += static_cast<lua_Integer>(length) + 1;
        return value;
    };
    lua_Integer i = position(luaL_optinteger(L, index, 1));
    lua_Integer j = position(luaL_optinteger(L, index + 1, -1));
    if (i < 1) i = 1;
    if (j > static_cast<lua_Integer>(length)) j = static_cast<lua_Integer>(length);
    if (i > j) {
        begin = end = 0;
        return;
    }
    begin = static_cast<size_t>(i - 1);
    end = static_cast<size_t>(j);
}

} // namespace skiff::luamods::pb
