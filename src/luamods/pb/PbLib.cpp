// The `pb` module: loading schemas, encode/decode, type and field introspection, defaults, hooks, options,
// hex helpers and state swapping.
#include "luamods/LuaModules.h"
#include "luamods/pb/PbBuffer.h"
#include "luamods/pb/PbCodec.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace skiff::luamods::pb {
namespace {

Database& CurrentDatabase(lua_State* L) { return CurrentState(L).database; }

// Returns null for an unknown name, but raises a Lua error if the argument is not a string.
// Callers that need the type to exist go through CheckType.
const Type* FindType(lua_State* L, int index) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    return CurrentDatabase(L).Find(std::string_view(name, length));
}

const Type& CheckType(lua_State* L, int index) {
    const Type* type = FindType(L, index);
    // luaL_argerror does not return, so the dereference below is reached only with a type that was
    // found.
    if (!type) luaL_argerror(L, index, lua_pushfstring(L, "type '%s' does not exists", lua_tostring(L, index)));
    return *type;
}

void PushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

const char* KindOf(const Type& type) {
    // The enum test has to come first: loading an enum sets isEnum but does not reset isMap, so a
    // name that once was a map entry can carry both flags.
    if (type.isEnum) return "enum";
    return type.isMap ? "map" : "message";
}

int PushTypeInfo(lua_State* L, const Type& type) {
    PushString(L, type.name);
    PushString(L, type.basename);
    lua_pushstring(L, KindOf(type));
    return 3;
}

// Pushes name, number, type name, default (or nil) and label, then the oneof name and index if the
// field belongs to one. The return value must match the pushes: 5 without a oneof, 7 with one.
int PushFieldInfo(lua_State* L, const Field& field) {
    PushString(L, field.name);
    lua_pushinteger(L, field.number);
    // Message and enum fields report the name of the type they refer to; without a reference they
    // fall back to the plain kind name.
    if ((field.type == FieldType::Message || field.type == FieldType::Enum) && field.typeRef)
        PushString(L, field.typeRef->name);
    else
        lua_pushstring(L, FieldTypeName(field.type));
    if (field.defaultValue)
        PushString(L, *field.defaultValue);
    else
        lua_pushnil(L);
    // The loader keeps just whether the label was repeated, so a required field is also reported
    // as "optional".
    lua_pushstring(L, field.repeated ? (field.packed ? "packed" : "repeated") : "optional");
    if (!field.InOneof()) return 5;
    PushString(L, field.oneofName);
    lua_pushinteger(L, field.oneofIndex);
    return 7;
}

// ---- Loading ----

int LoadBytes(lua_State* L, std::string_view bytes) {
    // Comes before the database is touched, as it does in Clear.
    CheckNotBusy(L);
    LoadResult result = CurrentDatabase(L).Load(bytes);
    // Runs even when the load failed. After a successful one, cached defaults may describe fields
    // that have since changed.
    ClearDefaultsCache(L);
    lua_pushboolean(L, result.ok);
    lua_pushinteger(L, static_cast<lua_Integer>(result.position));
    return 2;
}

int Load(lua_State* L) { return LoadBytes(L, CheckData(L, 1)); }

// If the file cannot be opened the script gets nil, a message and the error number; otherwise it
// gets the two results of LoadBytes, a success flag and a position.
int LoadFile(lua_State* L) {
    const char* fileName = luaL_checkstring(L, 1);
    std::ifstream in(fileName, std::ios::binary);
    if (!in) {
        int error = errno;
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", fileName, std::strerror(error));
        lua_pushinteger(L, error);
        return 3;
    }
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return LoadBytes(L, bytes);
}

// Works at three levels: with no argument it empties the whole state, with a type name it drops
// that type, and with a type and a field it drops that one field.
int Clear(lua_State* L) {
    CheckNotBusy(L);
    Database& database = CurrentDatabase(L);
    if (lua_isnoneornil(L, 1)) {
        database.Clear();
        CurrentState(L, true);
        // CurrentState with `true` leaves the state object on the Lua stack, and its environment
        // table is fetched from there. The final pop of 2 removes both.
        lua_getfenv(L, -1);
        // Each slot gets a fresh empty table instead of nil, so code that later indexes these
        // tables still finds one.
        for (const char* slot : {ENV_DEFAULTS, ENV_CACHE, ENV_HOOKS, ENV_ENCODE_HOOKS}) {
            lua_newtable(L);
            lua_setfield(L, -2, slot);
        }
        lua_pop(L, 2);
        return 0;
    }
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    // The default and hook tables are keyed by the full type name elsewhere, so the argument is
    // brought to that form before it is used as a key.
    std::string fullName = Database::FullName({name, length});
    if (lua_isnoneornil(L, 2)) {
        database.Delete(fullName);
        // Defaults and hooks are stored by name, apart from the type, so they would survive Delete
        // and attach to a later type of the same name. The cache is left to the ClearDefaultsCache
        // call below.
        for (const char* slot : {ENV_DEFAULTS, ENV_HOOKS, ENV_ENCODE_HOOKS}) {
            PushStateTable(L, slot);
            lua_pushnil(L);
            lua_setfield(L, -2, fullName.c_str());
            lua_pop(L, 1);
        }
    } else if (const Type* type = database.Find(fullName)) {
        // Obtain creates a missing type, which is why it is called only after Find has succeeded.
        // Clearing a field of an unknown type therefore adds nothing to the database.
        Type& mutableType = database.Obtain(fullName);
        const Field* field = lua_type(L, 2) == LUA_TNUMBER ? type->FindField(static_cast<int32_t>(lua_tointeger(L, 2)))
                                                           : type->FindField(std::string_view(luaL_checkstring(L, 2)));
        // The name is copied into a new string because the original belongs to the field being
        // removed.
        if (field) mutableType.RemoveField(std::string(field->name));
    }
    ClearDefaultsCache(L);
    return 0;
}

// ---- Encode and decode ----

int Encode(lua_State* L) {
    const Type& type = CheckType(L, 1);
    luaL_checktype(L, 2, LUA_TTABLE);
    // Given a buffer as third argument, the message is written into that buffer and the buffer
    // itself is returned. Otherwise the bytes come back as a new Lua string.
    if (Buffer* buffer = TestBuffer(L, 3)) {
        EncodeMessage(L, type, 2, buffer->bytes);
        // Cuts the stack back to the three arguments so that the buffer is on top and becomes the
        // result.
        lua_settop(L, 3);
        return 1;
    }
    std::string bytes;
    EncodeMessage(L, type, 2, bytes);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

int Decode(lua_State* L) {
    const Type& type = CheckType(L, 1);
    std::string_view bytes;
    // Missing or nil data leaves the view empty, so the call decodes a message of zero bytes
    // instead of raising an error.
    if (!lua_isnoneornil(L, 2)) bytes = CheckData(L, 2);
    // 0 tells DecodeMessage that the caller supplied no table; it is not a valid stack index, so
    // it cannot be mistaken for one.
    int target = 0;
    if (!lua_isnoneornil(L, 3)) {
        luaL_checktype(L, 3, LUA_TTABLE);
        target = 3;
    }
    DecodeMessage(L, type, bytes, target);
    return 1;
}

// pb.pack(type, v1, v2, ...): the values are the fields in ascending field-number order.
int Pack(lua_State* L) {
    const Type& type = CheckType(L, 1);
    // The type name is not a value, hence the minus one. For pack(type, 10, 20) the top is 3 and
    // count is 2; the values sit at indexes 2 and 3, and the loop below stops when `argument`
    // reaches 4.
    int count = lua_gettop(L) - 1;
    lua_createtable(L, 0, count);
    int table = lua_gettop(L);
    int argument = 2;
    for (const auto& [number, field] : type.byNumber) {
        if (argument > count + 1) break;
        lua_pushvalue(L, argument++);
        // Assigning nil leaves the key absent, so a nil argument skips its field while later
        // values keep their positions.
        lua_setfield(L, table, field->name.c_str());
    }
    std::string bytes;
    EncodeMessage(L, type, table, bytes);
    lua_pushlstring(L, bytes.data(), bytes.size());
    return 1;
}

// pb.unpack(type, data): the fields in ascending field-number order.
int Unpack(lua_State* L) {
    const Type& type = CheckType(L, 1);
    DecodeMessage(L, type, CheckData(L, 2), 0);
    // DecodeMessage leaves the result table on top; its index is saved because the pushes below
    // move the top.
    int table = lua_gettop(L);
    // A C function is guaranteed just 20 free stack slots, and a message can have more fields than
    // that.
    luaL_checkstack(L, static_cast<int>(type.byNumber.size()) + 1, "too many fields");
    // A field with no value still pushes a nil, so each result keeps its position in field-number
    // order.
    for (const auto& [number, field] : type.byNumber) lua_getfield(L, table, field->name.c_str());
    return static_cast<int>(type.byNumber.size());
}

// ---- Introspection ----

int TypesIterator(lua_State* L) {
    // Upvalue 1 is the list of names made by Types and upvalue 2 the index last returned, so the
    // search resumes one past it.
    lua_Integer index = lua_tointeger(L, lua_upvalueindex(2)) + 1;
    for (;; ++index) {
        lua_rawgeti(L, lua_upvalueindex(1), static_cast<int>(index));
        if (lua_isnil(L, -1)) return 0;
        // Names are looked up again on each step because the loop body may have cleared a type
        // since the list was made. Such names are skipped.
        const Type* type = CurrentDatabase(L).Find(lua_tostring(L, -1));
        lua_pop(L, 1);
        if (type) {
            lua_pushinteger(L, index);
            // Storing the index, not just returning it, lets the closure advance without relying
            // on the values the for loop passes in.
            lua_replace(L, lua_upvalueindex(2));
            return PushTypeInfo(L, *type);
        }
    }
}

// Takes a snapshot of the names before iterating, so a script can load or clear types inside the
// loop without invalidating a live database iterator.
int Types(lua_State* L) {
    lua_newtable(L);
    int index = 0;
    CurrentDatabase(L).ForEachDefined([&](const Type& type) {
        PushString(L, type.name);
        lua_rawseti(L, -2, ++index);
    });
    lua_pushinteger(L, 0);
    // Upvalues follow push order: the name table becomes 1 and the starting index 0 becomes 2.
    lua_pushcclosure(L, TypesIterator, 2);
    return 1;
}

// An unknown type yields no results instead of an error, so scripts can use it to test whether a
// type exists.
int TypeOf(lua_State* L) {
    const Type* type = FindType(L, 1);
    return type ? PushTypeInfo(L, *type) : 0;
}

const Field* FindField(lua_State* L, const Type& type, int index) {
    // The test is on the actual Lua type, so the number 1 is looked up as a field number while the
    // string "1" is looked up as a name.
    if (lua_type(L, index) == LUA_TNUMBER) return type.FindField(static_cast<int32_t>(lua_tointeger(L, index)));
    size_t length = 0;
    const char* name = luaL_checklstring(L, index, &length);
    return type.FindField(std::string_view(name, length));
}

int FieldOf(lua_State* L) {
    const Type* type = FindType(L, 1);
    const Field* field = type ? FindField(L, *type, 2) : nullptr;
    return field ? PushFieldInfo(L, *field) : 0;
}

// Keeps the type's name and the last field number, not pointers, and finds its place afresh on
// each call. Fields may therefore be removed during the loop, and a deleted type simply ends it.
int FieldsIterator(lua_State* L) {
    const Type* type = CurrentDatabase(L).Find(lua_tostring(L, lua_upvalueindex(1)));
    if (!type) return 0;
    auto it = type->byNumber.upper_bound(static_cast<int32_t>(lua_tointeger(L, lua_upvalueindex(2))));
    // Upvalue 3 is nil until the first field has been returned. Without this flag, upper_bound(0)
    // would start at 1 and lose an entry numbered 0 or below.
    if (lua_isnil(L, lua_upvalueindex(3))) it = type->byNumber.begin();
    if (it == type->byNumber.end()) return 0;
    lua_pushinteger(L, it->first);
    lua_replace(L, lua_upvalueindex(2));
    lua_pushboolean(L, true);
    lua_replace(L, lua_upvalueindex(3));
    return PushFieldInfo(L, *it->second);
}

int Fields(lua_State* L) {
    const Type& type = CheckType(L, 1);
    PushString(L, type.name);
    lua_pushinteger(L, 0);
    lua_pushnil(L);
    lua_pushcclosure(L, FieldsIterator, 3);
    return 1;
}

// Translates both ways: a number gives the value's name, a name gives its number. Unknown types,
// types that are not enums and unknown values give no results.
int EnumOf(lua_State* L) {
    const Type* type = FindType(L, 1);
    if (!type || !type->isEnum) return 0;
    const Field* value = FindField(L, *type, 2);
    if (!value) return 0;
    // A name's number goes through PushInteger and so follows the state's integer options. It is
    // widened with its sign: -1 is passed on as 2^64 - 1.
    if (lua_type(L, 2) == LUA_TNUMBER)
        PushString(L, value->name);
    else
        PushInteger(L, CurrentState(L).options, static_cast<uint64_t>(static_cast<int64_t>(value->number)), false);
    return 1;
}

// Returns the defaults in force before the call and, if a second argument is present, installs
// that as the new value.
int Defaults(lua_State* L) {
    size_t length = 0;
    const char* name = luaL_checklstring(L, 1, &length);
    std::string key(name, length);
    // These two keys stand for arrays and maps in general. They share the defaults table with real
    // types but have no entry in the database.
    bool special = key == "*array" || key == "*map";
    const Type* type = special ? nullptr : CurrentDatabase(L).Find(key);
    if (!special && !type) return luaL_argerror(L, 1, "type not found");
    // Switches to the type's own full name, so different spellings accepted by Find end up at one
    // key.
    if (type) key = type->name;
    // Recorded before anything is pushed, so the check below counts the caller's arguments. An
    // explicit nil counts too and removes the stored entry.
    int top = lua_gettop(L);
    if (type)
        PushDefaults(L, *type);
    else {
        PushStateTable(L, ENV_DEFAULTS);
        lua_getfield(L, -1, key.c_str());
        // Removes the table from under the value, leaving one result on the stack as the other
        // branch does.
        lua_remove(L, -2);
    }
    if (top >= 2) {
        PushStateTable(L, ENV_DEFAULTS);
        lua_pushvalue(L, 2);
        lua_setfield(L, -2, key.c_str());
        lua_pop(L, 1);
        // Drops the entry cached for this key, which was built from the value just replaced.
        PushStateTable(L, ENV_CACHE);
        lua_pushnil(L);
        lua_setfield(L, -2, key.c_str());
        lua_pop(L, 1);
    }
    return 1;
}

// Shared by decode and encode hooks, which differ just in the slot table. Returns the previous
// hook, or nil if there was none; passing nil as second argument removes the hook.
int SetHook(lua_State* L, const char* slot) {
    const Type& type = CheckType(L, 1);
    int top = lua_gettop(L);
    PushStateTable(L, slot);
    lua_getfield(L, -1, type.name.c_str());
    if (top >= 2) {
        if (!lua_isnil(L, 2)) luaL_checktype(L, 2, LUA_TFUNCTION);
        lua_pushvalue(L, 2);
        // With the slot table, the old hook and the new one pushed, -3 is the table. The
        // assignment pops the new hook, so the old one is left on top as the result.
        lua_setfield(L, -3, type.name.c_str());
    }
    return 1;
}

int Hook(lua_State* L) { return SetHook(L, ENV_HOOKS); }
int EncodeHook(lua_State* L) { return SetHook(L, ENV_ENCODE_HOOKS); }

int Option(lua_State* L) {
    Options& options = CurrentState(L).options;
    std::string_view name = luaL_checkstring(L, 1);
    struct Setting {
        std::string_view name;
        // The lambdas below capture nothing and so convert to plain function pointers, which lets
        // the whole table be constexpr.
        void (*apply)(Options&);
    };
    static constexpr Setting SETTINGS[] = {
        {"enum_as_name", [](Options& o) { o.enumAsValue = false; }},
        {"enum_as_value", [](Options& o) { o.enumAsValue = true; }},
        {"int64_as_number", [](Options& o) { o.int64 = Int64Mode::Number; }},
        {"int64_as_string", [](Options& o) { o.int64 = Int64Mode::String; }},
        {"int64_as_hexstring", [](Options& o) { o.int64 = Int64Mode::HexString; }},
        {"auto_default_values", [](Options& o) { o.defaults = DefaultMode::Auto; }},
        {"no_default_values", [](Options& o) { o.defaults = DefaultMode::None; }},
        {"use_default_values", [](Options& o) { o.defaults = DefaultMode::Use; }},
        {"use_default_metatable", [](Options& o) { o.defaults = DefaultMode::Metatable; }},
        {"decode_default_array", [](Options& o) { o.decodeDefaultArray = true; }},
        {"no_decode_default_array", [](Options& o) { o.decodeDefaultArray = false; }},
        {"decode_default_message", [](Options& o) { o.decodeDefaultMessage = true; }},
        {"no_decode_default_message", [](Options& o) { o.decodeDefaultMessage = false; }},
        {"encode_default_values", [](Options& o) { o.encodeDefaultValues = true; }},
        {"no_encode_default_values", [](Options& o) { o.encodeDefaultValues = false; }},
        {"encode_order", [](Options& o) { o.encodeOrder = true; }},
        {"no_encode_order", [](Options& o) { o.encodeOrder = false; }},
        {"enable_hooks", [](Options& o) { o.useHooks = true; }},
        {"disable_hooks", [](Options& o) { o.useHooks = false; }},
        {"enable_enchooks", [](Options& o) { o.useEncodeHooks = true; }},
        {"disable_enchooks", [](Options& o) { o.useEncodeHooks = false; }},
    };
    for (const Setting& setting : SETTINGS) {
        if (setting.name == name) {
            setting.apply(options);
            // Cached defaults hold enum and integer forms that may have changed.
            ClearDefaultsCache(L);
            return 0;
        }
    }
    return luaL_argerror(L, 1, lua_pushfstring(L, "invalid option '%s'", lua_tostring(L, 1)));
}

int StateOf(lua_State* L) {
    // Tests the argument count, not the value, so an explicit nil goes to SwapState instead of
    // counting as a plain query.
    if (lua_gettop(L) == 0) {
        CurrentState(L, true);
        return 1;
    }
    SwapState(L, 1);
    return 1;
}

// ---- Bytes helpers ----

std::string_view SubRange(lua_State* L, std::string_view data, int index) {
    size_t begin = 0;
    size_t end = 0;
    RangeArguments(L, index, data.size(), begin, end);
    // The range is half-open and the result is a view into the caller's data, not a copy. The Lua
    // value behind it has to stay on the stack while the view is in use.
    return data.substr(begin, end - begin);
}

int ToHex(lua_State* L) {
    std::string_view data = SubRange(L, CheckData(L, 1), 2);
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    // Each byte needs two digits and a separator, one character more in total than is used, since
    // the first byte has no space before it.
    text.reserve(data.size() * 3);
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0) text.push_back(' ');
        // Without the unsigned cast a byte such as 0xFF could be negative, and the shift would
        // index before DIGITS. As unsigned, 0x2F gives 2 and 15, written "2F".
        auto byte = static_cast<unsigned char>(data[i]);
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 15]);
    }
    PushString(L, text);
    return 1;
}

int FromHex(lua_State* L) {
    std::string_view text = SubRange(L, CheckData(L, 1), 2);
    std::string bytes;
    // Holds the first digit of a pair, with -1 meaning that none is waiting. It survives skipped
    // characters, so "4 1" still gives the byte 0x41; a lone digit left at the end is dropped.
    int high = -1;
    for (char c : text) {
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f')
            value = (c | 0x20) - 'a' + 10;
        else
            continue;
        if (high < 0) {
            high = value;
        } else {
            // For "2F" this is 2 << 4 | 15, or 47. Setting the bit 0x20 above folds upper case to
            // lower, so "2f" gives the same byte.
            bytes.push_back(static_cast<char>(high << 4 | value));
            high = -1;
        }
    }
    PushString(L, bytes);
    return 1;
}

// Returns the chosen range as a Lua string with its bytes unchanged, embedded zeros included.
int Result(lua_State* L) {
    std::string_view data = SubRange(L, CheckData(L, 1), 2);
    lua_pushlstring(L, data.data(), data.size());
    return 1;
}

// pb.typefmt: a type name gives its pack/unpack format character, a character gives its type name.
int TypeFormat(lua_State* L) {
    static constexpr std::pair<std::string_view, char> FORMATS[] = {
        {"double", 'F'},  {"float", 'f'}, {"int64", 'I'},    {"uint64", 'U'},   {"int32", 'i'},   {"fixed64", 'X'},
        {"fixed32", 'x'}, {"bool", 'b'},  {"string", 't'},   {"group", 'g'},    {"message", 'S'}, {"bytes", 's'},
        {"uint32", 'u'},  {"enum", 'v'},  {"sfixed32", 'y'}, {"sfixed64", 'Y'}, {"sint32", 'j'},  {"sint64", 'J'},
    };
    std::string_view text = luaL_checkstring(L, 1);
    for (const auto& [name, format] : FORMATS) {
        // One pass serves both directions. No type name is a single character long, so the two
        // tests cannot compete, and case matters: 'i' is int32 while 'I' is int64.
        if (text.size() == 1 && text[0] == format) {
            lua_pushlstring(L, name.data(), name.size());
            return 1;
        }
        if (text == name) {
            // `format` is a single char without a terminating zero, so its length has to be passed
            // explicitly.
            lua_pushlstring(L, &format, 1);
            return 1;
        }
    }
    return 0;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"load", Load},         {"loadfile", LoadFile}, {"clear", Clear},
    {"encode", Encode},     {"decode", Decode},     {"pack", Pack},
    {"unpack", Unpack},     {"types", Types},       {"type", TypeOf},
    {"fields", Fields},     {"field", FieldOf},     {"enum", EnumOf},
    {"defaults", Defaults}, {"hook", Hook},         {"encode_hook", EncodeHook},
    {"option", Option},     {"state", StateOf},     {"tohex", ToHex},
    {"fromhex", FromHex},   {"result", Result},     {"typefmt", TypeFormat},
    {nullptr, nullptr},
};

} // namespace
} // namespace skiff::luamods::pb

extern "C" int luaopen_pb(lua_State* L) {
    lua_newtable(L);
    // With a null library name, luaL_register fills the table on top of the stack, so the new
    // table must be pushed first.
    luaL_register(L, nullptr, skiff::luamods::pb::FUNCTIONS);
    return 1;
}
