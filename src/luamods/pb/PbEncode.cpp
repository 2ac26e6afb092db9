// Encoding of Lua tables as protobuf messages, in ascending field-number order.
#include "luamods/pb/PbCodec.h"

#include "luamods/pb/PbWire.h"

#include <cstdlib>
#include <cstring>

namespace skiff::luamods::pb {
namespace {

// Message walks the type's fields, looks each up in the Lua table and passes the value to Map,
// Repeated or Single. These append to one shared output string, and message values recurse through
// Nested. Lengths are not computed ahead: a body is written first, then CloseLength inserts its
// size in front. Values dropped as defaults are likewise written first and cut off again by
// shrinking the string. Because output grows as fields are visited, an error can leave part of a
// message in it.
constexpr int MAX_DEPTH = 100;

// Prefixes the bytes written since `start` with their varint length.
void CloseLength(std::string& out, size_t start) {
    std::string prefix;
    AppendVarint(prefix, out.size() - start);
    // Only bytes from `start` on move, so the start positions held by enclosing messages stay
    // valid. Inner lengths must be closed first to be counted in the outer one. A body of 300
    // bytes gets the prefix AC 02.
    out.insert(start, prefix);
}

// Keeps the state's userdata at mAnchor and, when encode hooks are on, the hook table above it.
// Both slots must stay in place until Finish.
class Encoder {
public:
    // The state's userdata stays on the stack while encoding, so a hook that swaps states cannot free it.
    explicit Encoder(lua_State* L)
        : L(L), mState(CurrentState(L, true)), mAnchor(lua_gettop(L)), mBusy(mState), mOptions(mState.options) {
        if (mOptions.useEncodeHooks) {
            PushStateTable(L, ENV_ENCODE_HOOKS);
            mHooks = lua_gettop(L);
        }
    }
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // Takes the encoder's slots off the stack; called after a successful encode (an error unwinds them).
    void Finish() { lua_settop(L, mAnchor - 1); }

    void Message(const Type& type, int index, std::string& out, int depth) {
        // Counts like the decoder: the top level is 0 and 100 is the deepest level accepted. This
        // also stops a table that contains itself.
        if (depth > MAX_DEPTH) luaL_error(L, "message nested too deep (more than %d levels)", MAX_DEPTH);
        luaL_checkstack(L, 10, "pb encode");
        index = index < 0 ? lua_gettop(L) + index + 1 : index;
        for (const auto& [number, fieldPointer] : type.byNumber) {
            const Field& field = *fieldPointer;
            if (field.type == FieldType::Group) continue;
            lua_pushlstring(L, field.name.data(), field.name.size());
            // A raw read sees only what the table itself holds, so defaults supplied by a
            // metatable are not written. Keys the type doesn't know are never looked up and so are
            // ignored.
            lua_rawget(L, index);
            if (!lua_isnil(L, -1)) {
                // Checked before the plain repeated case, and it guarantees Map a non-null
                // typeRef.
                if (field.repeated && field.type == FieldType::Message && field.typeRef && field.typeRef->isMap)
                    Map(field, out, depth);
                else if (field.repeated)
                    Repeated(type, field, out, depth);
                else
                    Single(field, lua_gettop(L), out, depth, type.isProto3 && !field.InOneof());
            }
            lua_pop(L, 1);
        }
    }

private:
    [[noreturn]] void Fail(const char* message) {
        luaL_argerror(L, 2, message);
        std::abort();
    }

    // Replaces the value on top of the stack with what the type's encode hook returns, if anything.
    void RunHook(const Type* type) {
        if (!mHooks || !type) return;
        lua_getfield(L, mHooks, type->name.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            return;
        }
        // The hook gets a second reference, so a nil result leaves the original value in place;
        // false counts as a replacement.
        lua_pushvalue(L, -2);
        lua_call(L, 1, 1);
        if (lua_isnil(L, -1))
            lua_pop(L, 1);
        else
            lua_replace(L, -2);
    }

    // One field and its value at `index`. `skipZero` drops proto3 zero values (messages are always written).
    void Single(const Field& field, int index, std::string& out, int depth, bool skipZero) {
        // Works on a copy of the stack slot, so a hook's replacement or a number-to-string
        // conversion doesn't reach the caller's slot.
        lua_pushvalue(L, index);
        if (field.type == FieldType::Message || field.type == FieldType::Enum) RunHook(field.typeRef);
        if (field.type == FieldType::Message) {
            AppendKey(out, static_cast<uint32_t>(field.number), WIRE_BYTES);
            Nested(field, out, depth);
        } else {
            size_t start = out.size();
            AppendKey(out, static_cast<uint32_t>(field.number), WireTypeOf(field.type));
            bool zero = Scalar(field, lua_gettop(L), out);
            // Whether the value is zero is known only once Scalar has written it, so key and value
            // are taken back together. An int32 field 1 holding 0 writes 08 00, then shrinks to
            // nothing.
            if (zero && skipZero && !mOptions.encodeDefaultValues) out.resize(start);
        }
        lua_pop(L, 1);
    }

    // The message on top of the stack as a length-delimited value.
    void Nested(const Field& field, std::string& out, int depth) {
        if (!lua_istable(L, -1))
            Fail(lua_pushfstring(L, "table expected at field '%s', got %s", field.name.c_str(), luaL_typename(L, -1)));
        size_t start = out.size();
        // Without a resolved type the body stays empty and the value is written with length 0.
        if (field.typeRef) Message(*field.typeRef, -1, out, depth + 1);
        CloseLength(out, start);
    }

    double CheckNumber(const Field& field, int index) {
        int kind = lua_type(L, index);
        // Numeric strings such as "1.5" are accepted as well as numbers.
        if (kind == LUA_TNUMBER || (kind == LUA_TSTRING && lua_isnumber(L, index))) return lua_tonumber(L, index);
        Fail(lua_pushfstring(L, "number/'#number' expected for field '%s', got %s", field.name.c_str(),
                             luaL_typename(L, index)));
    }

    uint64_t CheckInteger(const Field& field, int index) {
        std::optional<uint64_t> value = ToInteger(L, index);
        if (!value)
            Fail(lua_pushfstring(L, "number/'#number' expected for field '%s', got %s", field.name.c_str(),
                                 luaL_typename(L, index)));
        return *value;
    }

    uint64_t CheckEnum(const Field& field, int index) {
        int kind = lua_type(L, index);
        if (kind == LUA_TSTRING) {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (field.typeRef) {
                // Names are tried first; only a string that names no value of the enum is read as
                // a number.
                if (const Field* value = field.typeRef->FindField(std::string_view(text, length)))
                    return static_cast<uint64_t>(static_cast<int64_t>(value->number));
            }
            std::optional<uint64_t> number = ToInteger(L, index);
            if (!number)
                Fail(lua_pushfstring(L, "can not encode unknown enum '%s' at field '%s'", text, field.name.c_str()));
            return *number;
        }
        if (kind == LUA_TNUMBER) return *ToInteger(L, index);
        Fail(lua_pushfstring(L, "number/string expected at enum field '%s', got %s", field.name.c_str(),
                             luaL_typename(L, index)));
    }

    // Writes the value at `index` without its key; returns whether it is the type's zero value.
    bool Scalar(const Field& field, int index, std::string& out) {
        switch (field.type) {
        case FieldType::Double: {
            double value = CheckNumber(field, index);
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            AppendFixed64(out, bits);
            return value == 0;
        }
        case FieldType::Float: {
            // Narrowed before the zero test: 1e-60 is too small for a float, becomes 0 and is
            // reported as zero.
            auto value = static_cast<float>(CheckNumber(field, index));
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            AppendFixed32(out, bits);
            return value == 0;
        }
        case FieldType::Bool: {
            // Lua truth applies: only nil and false are false, so the number 0 and the empty
            // string encode as true.
            bool value = lua_toboolean(L, index) != 0;
            AppendVarint(out, value ? 1 : 0);
            return !value;
        }
        case FieldType::String:
        case FieldType::Bytes: {
            std::optional<std::string_view> data;
            // A number is refused outright rather than written as its text form.
            if (lua_type(L, index) != LUA_TNUMBER) data = ToData(L, index);
            if (!data)
                Fail(lua_pushfstring(L, "string expected for field '%s', got %s", field.name.c_str(),
                                     luaL_typename(L, index)));
            AppendBytes(out, *data);
            return data->empty();
        }
        case FieldType::Enum: {
            auto value = static_cast<int32_t>(CheckEnum(field, index));
            // Sign-extended to 64 bits as the wire format requires, so -1 takes ten bytes.
            AppendVarint(out, static_cast<uint64_t>(static_cast<int64_t>(value)));
            return value == 0;
        }
        default: break;
        }
        uint64_t bits = CheckInteger(field, index);
        switch (field.type) {
        case FieldType::Int32:
            AppendVarint(out, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(bits))));
            // Tests the 32 bits that were written, so 4294967296, whose low half is 0, counts as
            // zero.
            return static_cast<uint32_t>(bits) == 0;
        case FieldType::Uint32: AppendVarint(out, static_cast<uint32_t>(bits)); return static_cast<uint32_t>(bits) == 0;
        case FieldType::Sint32:
            // Zigzag keeps small negatives short: -1 becomes 1 and takes one byte, where a plain
            // int32 takes ten.
            AppendVarint(out, EncodeZigzag32(static_cast<int32_t>(bits)));
            return static_cast<uint32_t>(bits) == 0;
        case FieldType::Sint64: AppendVarint(out, EncodeZigzag64(static_cast<int64_t>(bits))); return bits == 0;
        case FieldType::Fixed32:
        case FieldType::Sfixed32:
            // Signed and unsigned share this case because the four bytes written are the same bit
            // pattern.
            AppendFixed32(out, static_cast<uint32_t>(bits));
            return static_cast<uint32_t>(bits) == 0;
        case FieldType::Fixed64:
        case FieldType::Sfixed64: AppendFixed64(out, bits); return bits == 0;
        // The plain 64-bit varint types end here and need no cast, as the bits are already in wire
        // form.
        default: AppendVarint(out, bits); return bits == 0;
        }
    }

    // t[1] .. t[n] up to the first nil; packed numeric fields become one length-delimited record.
    void Repeated(const Type& type, const Field& field, std::string& out, int depth) {
        int array = lua_gettop(L);
        if (!lua_istable(L, array))
            Fail(lua_pushfstring(L, "table expected at field '%s', got %s", field.name.c_str(),
                                 luaL_typename(L, array)));
        if (field.packed) {
            // Remembers the place before the key as well, so an empty list can be removed
            // completely.
            size_t keyStart = out.size();
            AppendKey(out, static_cast<uint32_t>(field.number), WIRE_BYTES);
            size_t start = out.size();
            int count = 0;
            for (int i = 1;; ++i, ++count) {
                lua_rawgeti(L, array, i);
                if (lua_isnil(L, -1)) {
                    lua_pop(L, 1);
                    break;
                }
                // The packed path bypasses Single, so enum hooks have to be run here.
                if (field.type == FieldType::Enum) RunHook(field.typeRef);
                // The zero result is ignored because dropping an element would shift those after
                // it. Field 4 with {1, 300} becomes 22 03 01 AC 02.
                Scalar(field, lua_gettop(L), out);
                lua_pop(L, 1);
            }
            // An empty proto3 list leaves no trace, while other types keep the key with length 0.
            if (count == 0 && type.isProto3 && !mOptions.encodeDefaultValues)
                out.resize(keyStart);
            else
                CloseLength(out, start);
            return;
        }
        // The first nil ends the list, so {1, nil, 3} writes only the 1.
        for (int i = 1;; ++i) {
            lua_rawgeti(L, array, i);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                return;
            }
            // Each element has its own key, and zeros are kept to preserve positions.
            Single(field, lua_gettop(L), out, depth, false);
            lua_pop(L, 1);
        }
    }

    // Each pair becomes an entry message: key as field 1, value as field 2, zero values left out.
    void Map(const Field& field, std::string& out, int depth) {
        int map = lua_gettop(L);
        if (!lua_istable(L, map))
            Fail(lua_pushfstring(L, "table expected at field '%s', got %s", field.name.c_str(), luaL_typename(L, map)));
        const Field* keyField = field.typeRef->FindField(int32_t{1});
        const Field* valueField = field.typeRef->FindField(int32_t{2});
        // A nil key starts the traversal. lua_next promises no order, so equal maps may be written
        // with their entries in different orders.
        lua_pushnil(L);
        while (lua_next(L, map) != 0) {
            AppendKey(out, static_cast<uint32_t>(field.number), WIRE_BYTES);
            size_t start = out.size();
            // Copies, so that no conversion touches the key lua_next walks by.
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            int key = lua_gettop(L) - 1;
            int value = lua_gettop(L);
            // A zero key can be left out because the decoder fills in a missing part. Field 3 with
            // {[5] = "a"}, an int32-to-string map, becomes 1A 05 08 05 12 01 61.
            if (keyField) Single(*keyField, key, out, depth, true);
            if (valueField) {
                size_t valueStart = out.size();
                Single(*valueField, value, out, depth, true);
                // An empty message value is left out as well.
                if (valueField->type == FieldType::Message && out.size() == valueStart + 2 && out.back() == '\0')
                    out.resize(valueStart);
            }
            // Removes both copies and the value but leaves the key, which lua_next needs to go on.
            lua_pop(L, 3);
            CloseLength(out, start);
        }
    }

    lua_State* L;
    // Must precede mAnchor, because initialising it pushes the userdata whose slot lua_gettop then
    // records.
    State& mState;
    int mAnchor;
    BusyScope mBusy;
    const Options& mOptions;
    int mHooks = 0;
};

} // namespace

void EncodeMessage(lua_State* L, const Type& type, int index, std::string& out) {
    // Resolved before the Encoder pushes its slots, which would make a negative index point
    // elsewhere.
    index = index < 0 ? lua_gettop(L) + index + 1 : index;
    Encoder encoder(L);
    encoder.Message(type, index, out, 0);
    encoder.Finish();
}

} // namespace skiff::luamods::pb
