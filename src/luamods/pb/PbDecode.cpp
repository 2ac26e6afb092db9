// Decoding of protobuf messages into Lua tables: fields in wire order, unknown ones skipped, every read
// bounds-checked, and the default values of absent fields as the options ask.
#include "luamods/pb/PbCodec.h"

#include "luamods/pb/PbWire.h"

#include <cstdlib>
#include <cstring>

namespace skiff::luamods::pb {
namespace {

// DecodeMessage builds a Decoder, which parks the tables it needs in fixed stack slots, then walks
// the bytes with a WireReader. Message reads one key at a time and hands known fields to
// DecodeField, which checks the wire type and stores what Value pushes. Value calls Message again
// for nested messages, giving each a reader confined to its own payload. Hooks run on a message
// once its fields are in, so inner messages are hooked before the outer one. Finish must come
// last, as it collapses the slots into the single result.
constexpr int MAX_DEPTH = 100;

// Holds the stack layout of one decode: the state's userdata at mFirst, then the defaults table,
// the array and map metatables and, when hooks are on, the hook table. The message being built
// sits above them. Code below refers to these slots by absolute index, so nothing may pop them
// before Finish.
class Decoder {
public:
    // The state's userdata stays on the stack while decoding, so a hook that swaps states cannot free it.
    explicit Decoder(lua_State* L)
        : L(L), mState(CurrentState(L, true)), mFirst(lua_gettop(L)), mBusy(mState), mOptions(mState.options) {
        luaL_checkstack(L, 8, "pb decode");
        PushStateTable(L, ENV_DEFAULTS);
        // This slot and the next may hold nil when no such metatable is set; PushContainer checks
        // for that, so the slots are kept either way.
        lua_getfield(L, -1, "*array");
        mArrayMeta = lua_gettop(L);
        lua_getfield(L, -2, "*map");
        mMapMeta = lua_gettop(L);
        if (mOptions.useHooks) {
            PushStateTable(L, ENV_HOOKS);
            mHooks = lua_gettop(L);
        }
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // Replaces the decoder's own stack slots with the result on top of the stack.
    void Finish() {
        // Moves the result into the userdata's slot and cuts off the rest, so the decode leaves
        // exactly one new value on the stack.
        lua_replace(L, mFirst);
        lua_settop(L, mFirst);
    }

    // Pushes a new message table of `type`, pre-filled as the default options say.
    void PushNewMessage(const Type& type, bool withDefaultMessages = true) {
        lua_newtable(L);
        int table = lua_gettop(L);
        DefaultMode mode = mOptions.defaults;
        // Auto is settled here for each type: proto3 types get copied defaults, others none. The
        // code below therefore sees the resolved mode.
        if (mode == DefaultMode::Auto) mode = type.isProto3 ? DefaultMode::Use : DefaultMode::None;
        if (mode == DefaultMode::Use) {
            PushDefaults(L, type);
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                // The defaults table doubles as a metatable in the other mode, so its __index
                // entry is not a field. The type is tested first because lua_tostring would turn a
                // number key into a string in place and confuse lua_next.
                if (lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "__index") == 0) {
                    lua_pop(L, 1);
                    continue;
                }
                // Rearranges key, value into key, key, value: lua_rawset takes the upper pair and
                // the lower key stays for the next lua_next.
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, table);
            }
            lua_pop(L, 1);
        } else if (mode == DefaultMode::Metatable) {
            // Nothing is copied in this mode: absent fields are not stored in the message but left
            // to the metatable.
            PushDefaults(L, type);
            lua_setmetatable(L, table);
        }
        // Containers are created whenever defaults are in use, or on their own option. A proto2
        // type under Auto with that option off gets none, so an absent repeated field stays nil.
        bool arrays = mode != DefaultMode::None || mOptions.decodeDefaultArray;
        for (const auto& [number, field] : type.byNumber) {
            if (field->repeated && arrays) {
                lua_pushlstring(L, field->name.data(), field->name.size());
                PushContainer(IsMap(*field));
                lua_rawset(L, table);
            } else if (!field->repeated && withDefaultMessages && mOptions.decodeDefaultMessage &&
                       field->type == FieldType::Message && !field->InOneof() && field->typeRef &&
                       field->typeRef->defined) {
                // One level only: a type that contains itself would otherwise never end.
                lua_pushlstring(L, field->name.data(), field->name.size());
                // Passing false stops only further message defaults; the inner table still gets
                // its scalar defaults and containers.
                PushNewMessage(*field->typeRef, false);
                lua_rawset(L, table);
            }
        }
    }

    void Message(const Type& type, WireReader& reader, int table, int depth) {
        // The top-level message has depth 0, so depth 100 is still accepted and 101 raises. The
        // limit bounds recursion on hostile or corrupt nesting.
        if (depth > MAX_DEPTH)
            luaL_error(L, "message nested too deep (more than %d levels) at offset %d", MAX_DEPTH,
                       static_cast<int>(reader.Offset()));
        luaL_checkstack(L, 10, "pb decode");
        // Callers pass -1 for the table on top; it has to become absolute before the pushes below
        // shift it.
        table = table < 0 ? lua_gettop(L) + table + 1 : table;
        while (!reader.AtEnd()) {
            size_t keyOffset = reader.Offset();
            uint64_t key;
            if (!reader.ReadVarint(key))
                luaL_error(L, "invalid varint value at offset %d", static_cast<int>(keyOffset));
            // The low three bits are the wire type and the rest is the field number: key 18 (0x12)
            // is field 2 with wire type 2, a length-delimited value.
            auto number = static_cast<uint32_t>(key >> 3);
            int wireType = static_cast<int>(key & 7);
            // Three bits can also hold 6 and 7, which the format does not define. Key 15, for
            // instance, is field 1 with wire type 7 and raises here.
            if (wireType > WIRE_32BIT)
                luaL_error(L, "invalid wire type %d at offset %d", wireType, static_cast<int>(keyOffset));
            // A number beyond INT32_MAX would turn negative in the cast, so it is treated as
            // unknown without a lookup.
            const pb::Field* field = number <= INT32_MAX ? type.FindField(static_cast<int32_t>(number)) : nullptr;
            // The entries of an enum type are its named values, not message fields, so everything
            // read against such a type is skipped.
            if (field == nullptr || type.isEnum) {
                size_t offset = reader.Offset();
                if (wireType == WIRE_BYTES) {
                    // Goes through ReadBytes rather than Skip so that a bad length raises the same
                    // errors as in a known field; the nested reader is simply dropped.
                    ReadBytes(reader);
                    continue;
                }
                // The field number is passed along because a group ends only at an end marker
                // carrying the same number.
                if (!reader.Skip(wireType, number)) SkipFailed(wireType, offset);
                continue;
            }
            DecodeField(*field, wireType, reader, table, depth);
        }
    }

    // Runs the decode hook of `type` on the finished message on top of the stack.
    void Hook(const Type& type) { RunHook(&type); }

private:
    // A truncated value that was being skipped reads as the same text a known field of its wire type
    // gives; a group without its end says so.
    [[noreturn]] void SkipFailed(int wireType, size_t offset) {
        switch (wireType) {
        case WIRE_VARINT: luaL_error(L, "invalid varint value at offset %d", static_cast<int>(offset)); break;
        case WIRE_64BIT: luaL_error(L, "invalid fixed64 value at offset %d", static_cast<int>(offset)); break;
        case WIRE_32BIT: luaL_error(L, "invalid fixed32 value at offset %d", static_cast<int>(offset)); break;
        case WIRE_GSTART: luaL_error(L, "unfinished group at offset %d", static_cast<int>(offset)); break;
        default: break;
        }
        luaL_error(L, "invalid %s value at offset %d", WireTypeName(wireType), static_cast<int>(offset));
        std::abort(); // luaL_error does not return
    }

    // A field without a resolved type counts as no map, so callers may dereference typeRef after a
    // true result.
    static bool IsMap(const pb::Field& field) {
        return field.type == FieldType::Message && field.typeRef && field.typeRef->isMap;
    }

    void PushContainer(bool map) {
        lua_newtable(L);
        int meta = map ? mMapMeta : mArrayMeta;
        if (lua_istable(L, meta)) {
            lua_pushvalue(L, meta);
            lua_setmetatable(L, -2);
        }
    }

    [[noreturn]] void Mismatch(const pb::Field& field, size_t offset, int expected, int got, bool packed) {
        luaL_error(L, "type mismatch for %s%sfield '%s' at offset %d, %s expected for type %s, got %s",
                   packed ? "packed " : "", field.repeated ? "repeated " : "", field.name.c_str(),
                   static_cast<int>(offset), WireTypeName(expected), FieldTypeName(field.type), WireTypeName(got));
        std::abort();
    }

    WireReader ReadBytes(WireReader& reader) {
        size_t offset = reader.Offset();
        uint64_t length = 0;
        bool read = reader.ReadVarint(length);
        // The limit comes before the casts to int and size_t, which therefore can't lose bits.
        if (!read || length > INT32_MAX)
            luaL_error(L, "invalid bytes length: %d (at offset %d)",
                       read ? static_cast<int>(static_cast<uint32_t>(length)) : 0, static_cast<int>(offset));
        WireReader nested;
        // The nested reader covers just this payload, so its AtEnd ends the caller's loop at the
        // right place. A length of 5 with two bytes left raises the unfinished error.
        if (!reader.Enter(static_cast<size_t>(length), nested))
            luaL_error(L, "unfinished bytes (len %d at offset %d)", static_cast<int>(length),
                       static_cast<int>(reader.Offset()));
        return nested;
    }

    // Runs the type's decode hook on the value on top of the stack; a non-nil result replaces it.
    void RunHook(const Type* type) {
        // mHooks is 0 when hooks are off, which no real stack slot uses. A null type is a field
        // whose type was not resolved.
        if (!mHooks || !type) return;
        lua_getfield(L, mHooks, type->name.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        // The hook gets a second reference so the original is still there if it returns nil. Only
        // nil means no change; false replaces the value.
        lua_pushvalue(L, -2);
        lua_call(L, 1, 1);
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            lua_replace(L, -2);
    }

    // Pushes one value of the field's type; pushes nothing (returns false) for a message of unknown type
    // or a skipped group.
    bool Value(const pb::Field& field, WireReader& reader, int depth) {
        size_t offset = reader.Offset();
        uint64_t bits = 0;
        uint32_t bits32 = 0;
        switch (WireTypeOf(field.type)) {
        case WIRE_VARINT:
            if (!reader.ReadVarint(bits)) luaL_error(L, "invalid varint value at offset %d", static_cast<int>(offset));
            break;
        case WIRE_32BIT:
            if (!reader.ReadFixed32(bits32))
                luaL_error(L, "invalid fixed32 value at offset %d", static_cast<int>(offset));
            break;
        case WIRE_64BIT:
            if (!reader.ReadFixed64(bits))
                luaL_error(L, "invalid fixed64 value at offset %d", static_cast<int>(offset));
            break;
        case WIRE_GSTART:
            if (!reader.Skip(WIRE_GSTART, static_cast<uint32_t>(field.number))) SkipFailed(WIRE_GSTART, offset);
            return false;
        // Length-delimited types read nothing yet; their cases below call ReadBytes.
        default: break;
        }
        switch (field.type) {
        case FieldType::Double: {
            double value;
            std::memcpy(&value, &bits, sizeof value);
            lua_pushnumber(L, value);
            return true;
        }
        case FieldType::Float: {
            float value;
            std::memcpy(&value, &bits32, sizeof value);
            lua_pushnumber(L, value);
            return true;
        }
        // A negative int32 arrives as a 64-bit varint, and its low 32 bits are the value. Every
        // 32-bit integer fits a Lua number exactly, so these cases need no option.
        case FieldType::Int32: lua_pushnumber(L, static_cast<int32_t>(bits)); return true;
        case FieldType::Uint32: lua_pushnumber(L, static_cast<uint32_t>(bits)); return true;
        case FieldType::Sint32: lua_pushnumber(L, DecodeZigzag32(static_cast<uint32_t>(bits))); return true;
        case FieldType::Fixed32: lua_pushnumber(L, bits32); return true;
        case FieldType::Sfixed32: lua_pushnumber(L, static_cast<int32_t>(bits32)); return true;
        case FieldType::Int64:
        // 64-bit values may not fit a double exactly, so the options decide their form.
        case FieldType::Sfixed64: PushInteger(L, mOptions, bits, false); return true;
        case FieldType::Uint64:
        case FieldType::Fixed64: PushInteger(L, mOptions, bits, true); return true;
        case FieldType::Sint64:
            PushInteger(L, mOptions, static_cast<uint64_t>(DecodeZigzag64(bits)), false);
            return true;
        case FieldType::Bool: lua_pushboolean(L, bits != 0); return true;
        case FieldType::Enum:
            PushEnum(L, mOptions, field.typeRef, static_cast<int32_t>(bits));
            RunHook(field.typeRef);
            return true;
        case FieldType::String:
        case FieldType::Bytes: {
            WireReader bytes = ReadBytes(reader);
            // lua_pushlstring copies by length, so zero bytes in the data are kept.
            lua_pushlstring(L, bytes.Position(), bytes.Remaining());
            return true;
        }
        case FieldType::Message: {
            WireReader nested = ReadBytes(reader);
            // The payload has been consumed by now, so a message of unknown type is passed over
            // and the reader stands at the next field.
            if (!field.typeRef || !field.typeRef->defined) return false;
            PushNewMessage(*field.typeRef);
            Message(*field.typeRef, nested, -1, depth + 1);
            RunHook(field.typeRef);
            return true;
        }
        default: return false;
        }
    }

    // t[name], created (as an array or map table) when it is missing.
    int Container(const pb::Field& field, int table) {
        lua_pushlstring(L, field.name.data(), field.name.size());
        // A raw read ignores metatables, so a table reachable only through __index is never
        // appended to. With a target table, an existing array is extended, while a value that
        // isn't a table is replaced.
        lua_rawget(L, table);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            PushContainer(IsMap(field));
            lua_pushlstring(L, field.name.data(), field.name.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, table);
        }
        // The container stays on the stack at the returned index; the caller pops it.
        return lua_gettop(L);
    }

    // Pops the value and stores it after the last element: with {7, 8} in the array, 9 goes to
    // index 3.
    void Append(int array) { lua_rawseti(L, array, static_cast<int>(lua_objlen(L, array)) + 1); }

    void DecodeField(const pb::Field& field, int wireType, WireReader& reader, int table, int depth) {
        size_t offset = reader.Offset();
        int expected = WireTypeOf(field.type);
        // Maps are tested before other repeated fields, as their entries are stored by key rather
        // than appended.
        if (IsMap(field)) {
            if (wireType != WIRE_BYTES) Mismatch(field, offset, WIRE_BYTES, wireType, false);
            int map = Container(field, table);
            MapEntry(field, reader, map, depth);
            lua_pop(L, 1);
            return;
        }
        if (field.repeated) {
            // Numeric fields take both packed and unpacked records, whatever the schema says.
            bool packedRecord = wireType == WIRE_BYTES && IsPackable(field.type);
            if (!packedRecord && wireType != expected) Mismatch(field, offset, expected, wireType, field.packed);
            int array = Container(field, table);
            if (packedRecord) {
                WireReader packed = ReadBytes(reader);
                while (!packed.AtEnd()) {
                    if (Value(field, packed, depth)) Append(array);
                }
            } else if (Value(field, reader, depth)) {
                Append(array);
            }
            lua_pop(L, 1);
            return;
        }
        if (wireType != expected) Mismatch(field, offset, expected, wireType, false);
        // False means nothing was pushed, so neither the field nor its oneof name may be stored.
        if (!Value(field, reader, depth)) return;
        lua_pushlstring(L, field.name.data(), field.name.size());
        // Puts the name beneath the value, the order lua_rawset expects.
        lua_insert(L, -2);
        lua_rawset(L, table);
        if (field.InOneof()) {
            // Members decoded earlier stay; the oneof name tells which one came last.
            lua_pushlstring(L, field.oneofName.data(), field.oneofName.size());
            lua_pushlstring(L, field.name.data(), field.name.size());
            lua_rawset(L, table);
        }
    }

    // Pushes the zero value of a map entry's key or value field.
    void PushZero(const pb::Field* field) {
        // Reached when the entry type lacks the key or value field altogether.
        if (!field) {
            lua_pushnumber(L, 0);
            return;
        }
        switch (field->type) {
        case FieldType::Bool: lua_pushboolean(L, false); break;
        case FieldType::String:
        case FieldType::Bytes: lua_pushliteral(L, ""); break;
        case FieldType::Enum: PushEnum(L, mOptions, field->typeRef, 0); break;
        case FieldType::Message:
            // Gives an absent message value the same defaults as a decoded one; an undefined type
            // gets an empty table.
            if (field->typeRef && field->typeRef->defined)
                PushNewMessage(*field->typeRef);
            else
                lua_newtable(L);
            break;
        default: lua_pushnumber(L, 0); break;
        }
    }

    // map[key] = value for one entry; a missing key or value takes its type's zero value.
    void MapEntry(const pb::Field& field, WireReader& reader, int map, int depth) {
        WireReader entry = ReadBytes(reader);
        const Type& entryType = *field.typeRef;
        // The entry is decoded as an ordinary message into a scratch table without defaults, so a
        // part that was not sent shows up as nil below. The entry counts as one nesting level, so
        // a message inside a map lies two levels deeper than the map's owner.
        lua_newtable(L);
        int scratch = lua_gettop(L);
        Message(entryType, entry, scratch, depth + 1);
        const pb::Field* keyField = entryType.FindField(int32_t{1});
        const pb::Field* valueField = entryType.FindField(int32_t{2});
        // The key is pushed first, leaving the pair ready for lua_rawset whatever order the wire
        // had. An int32-to-string entry of just 08 05 gives map[5] = "". A later entry with the
        // same key overwrites the earlier one.
        for (const pb::Field* part : {keyField, valueField}) {
            if (part)
                lua_getfield(L, scratch, part->name.c_str());
            else
                lua_pushnil(L);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                PushZero(part);
            }
        }
        lua_rawset(L, map);
        lua_pop(L, 1);
    }

    lua_State* L;
    // Must be declared before mFirst: members initialise in this order, and CurrentState has to
    // push the userdata before lua_gettop records its slot.
    State& mState;
    int mFirst;
    BusyScope mBusy;
    const Options& mOptions;
    int mArrayMeta = 0;
    int mMapMeta = 0;
    int mHooks = 0;
};

} // namespace

void DecodeMessage(lua_State* L, const Type& type, std::string_view bytes, int target) {
    // Made absolute before the Decoder pushes its slots, which would shift a negative index; 0
    // stays 0 and means no target.
    target = target < 0 ? lua_gettop(L) + target + 1 : target;
    Decoder decoder(L);
    if (target)
        lua_pushvalue(L, target);
    else
        decoder.PushNewMessage(type);
    WireReader reader(bytes);
    decoder.Message(type, reader, -1, 0);
    decoder.Hook(type);
    decoder.Finish();
}

} // namespace skiff::luamods::pb
