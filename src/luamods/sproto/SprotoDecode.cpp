// Decoding of sproto messages into Lua tables, checking every length against the bytes at hand, and the
// placeholder tables of `default`.
#include "luamods/sproto/SprotoCodec.h"

#include "luamods/sproto/SprotoWire.h"

#include <cstring>

namespace skiff::luamods::sproto {
namespace {

// Walks the slots of a sproto message and stores each known field in a Lua table. Decoder::Message
// looks up a slot's field by tag, PushValue leaves the converted value on the stack, and Message
// then assigns it under the field's name. Nested structs and struct arrays recurse through
// PushStruct back into Message, one depth level further each time. Helpers return false for data
// that does not suit the field, while Fail and luaL_error leave by raising a Lua error.
// PushDefaults is separate: it needs only the schema and reads no bytes.
int64_t SignExtend32(uint32_t value) { return static_cast<int32_t>(value); }

class Decoder {
public:
    explicit Decoder(lua_State* L) : L(L) {}

    size_t Message(const Type& type, std::string_view bytes, int table, int depth) {
        if (depth > MAX_DEPTH) luaL_error(L, "The table is too deep");
        // Parent tables stay on the stack during recursion, so each level reserves its own room.
        luaL_checkstack(L, 8, "sproto decode");
        // A relative index would go stale as soon as a value is pushed; PushStruct passes -1 and
        // relies on this.
        table = table < 0 ? lua_gettop(L) + table + 1 : table;
        size_t consumed = ReadMessage(bytes, [&](const Slot& slot) {
            const Field* field = type.FindTag(slot.tag);
            // Unknown tags are skipped, their data item already consumed: old and new schemas mix.
            if (field == nullptr) return true;
            if (!PushValue(type, *field, slot, depth)) return false;
            lua_setfield(L, table, field->name.c_str());
            return true;
        });
        // A count of zero means the message could not be read; otherwise the count lets PushStruct
        // compare it with the size of the data item.
        if (consumed == 0) Fail();
        return consumed;
    }

private:
    [[noreturn]] void Fail() const {
        luaL_error(L, "decode error");
        // Not reached, since luaL_error does not return; it satisfies [[noreturn]], as luaL_error
        // is not declared that way.
        std::abort();
    }

    void PushInteger(const Field& field, int64_t value) const {
        if (field.IsDecimal())
            lua_pushnumber(L, static_cast<lua_Number>(value) / field.scale);
        else
            lua_pushnumber(L, static_cast<lua_Number>(value));
    }

    void PushDouble(int64_t bits) const {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        lua_pushnumber(L, value);
    }

    // Integers and doubles as data items are 4 bytes (sign-extended) or 8.
    static bool ReadWide(std::string_view data, int64_t& value) {
        if (data.size() == 4) {
            value = SignExtend32(ReadU32(data.data()));
            return true;
        }
        if (data.size() == 8) {
            value = static_cast<int64_t>(ReadU64(data.data()));
            return true;
        }
        return false;
    }

    // On success exactly one value has been pushed, which Message's lua_setfield consumes. On
    // failure a partly filled array table may remain on the stack.
    bool PushValue(const Type& type, const Field& field, const Slot& slot, int depth) {
        if (slot.isInline) {
            // Only single integers and booleans may sit inline in the slot; arrays and the other
            // types need a data item.
            if (field.array) return false;
            if (field.type == FieldType::Integer) {
                PushInteger(field, slot.value);
                return true;
            }
            if (field.type == FieldType::Boolean) {
                lua_pushboolean(L, slot.value != 0);
                return true;
            }
            return false;
        }
        if (field.array) return PushArray(type, field, slot.data, depth);
        int64_t value = 0;
        switch (field.type) {
        case FieldType::Integer:
            if (!ReadWide(slot.data, value)) return false;
            PushInteger(field, value);
            return true;
        case FieldType::Double:
            if (!ReadWide(slot.data, value)) return false;
            PushDouble(value);
            return true;
        // A single boolean is accepted only in its inline form, handled above.
        case FieldType::Boolean: return false;
        case FieldType::String: lua_pushlstring(L, slot.data.data(), slot.data.size()); return true;
        case FieldType::Struct: PushStruct(*field.structType, slot.data, depth); return true;
        }
        return false;
    }

    // A nested struct must fill its data item exactly.
    void PushStruct(const Type& type, std::string_view data, int depth) {
        lua_newtable(L);
        if (Message(type, data, -1, depth + 1) != data.size()) Fail();
    }

    bool PushArray(const Type& type, const Field& field, std::string_view data, int depth) {
        lua_newtable(L);
        int array = lua_gettop(L);
        switch (field.type) {
        case FieldType::Integer:
        case FieldType::Double: {
            // Only the size byte, or nothing at all, is an empty array.
            if (data.size() <= 1) return true;
            size_t width = static_cast<unsigned char>(data[0]);
            data.remove_prefix(1);
            // The width is checked first, so a zero never reaches the modulo. Nine bytes with a
            // width byte of 4 hold two elements, while ten bytes are refused.
            if ((width != 4 && width != 8) || data.size() % width != 0) return false;
            int index = 1;
            for (size_t at = 0; at < data.size(); at += width) {
                int64_t value = width == 4 ? SignExtend32(ReadU32(data.data() + at))
                                           : static_cast<int64_t>(ReadU64(data.data() + at));
                if (field.type == FieldType::Double)
                    PushDouble(value);
                else
                    PushInteger(field, value);
                lua_rawseti(L, array, index++);
            }
            return true;
        }
        case FieldType::Boolean:
            for (size_t i = 0; i < data.size(); ++i) {
                lua_pushboolean(L, data[i] != 0);
                lua_rawseti(L, array, static_cast<int>(i + 1));
            }
            return true;
        case FieldType::String:
        case FieldType::Struct: break;
        }
        int index = 1;
        while (!data.empty()) {
            if (data.size() < 4) return false;
            uint32_t length = ReadU32(data.data());
            // The subtraction cannot underflow after the check above, and comparing this way
            // avoids a sum of 4 and a huge length that could wrap.
            if (data.size() - 4 < length) return false;
            std::string_view element = data.substr(4, length);
            data.remove_prefix(4 + length);
            if (field.type == FieldType::String) {
                lua_pushlstring(L, element.data(), element.size());
                lua_rawseti(L, array, index++);
                continue;
            }
            PushStruct(*field.structType, element, depth);
            // The map form takes precedence over the main index. Both store under a key from the
            // element, so only the plain form advances index.
            if (field.map)
                StoreMapEntry(field, array);
            else if (field.IsMainIndexed())
                StoreIndexed(field, array);
            else
                lua_rawseti(L, array, index++);
        }
        (void)type;
        return true;
    }

    // result[element[key]] = element, for the element on top of the stack (popped).
    void StoreIndexed(const Field& field, int array) {
        const Field* key = field.structType->FindTag(field.key);
        if (key != nullptr) lua_getfield(L, -1, key->name.c_str());
        // The null test must come first: without a key field nothing was pushed, and the top of
        // the stack would be the element itself.
        if (key == nullptr || lua_isnil(L, -1))
            luaL_error(L, "Can't find main index (tag=%d) in [%s]", field.key, field.name.c_str());
        // The stack is now element, key, element; lua_settable takes the upper two and the pop
        // below removes the first. A repeated key replaces the earlier element.
        lua_pushvalue(L, -2);
        lua_settable(L, array);
        lua_pop(L, 1);
    }

    // result[element.first] = element.second, for the element on top of the stack (popped).
    void StoreMapEntry(const Field& field, int array) {
        // Relies on the element type having at least two fields, the first in schema order serving
        // as key and the second as value.
        const Type& element = *field.structType;
        lua_getfield(L, -1, element.fields[0].name.c_str());
        if (lua_isnil(L, -1)) luaL_error(L, "Can't find key field in [%s]", field.name.c_str());
        // The element is at -2 now that the key lies above it.
        lua_getfield(L, -2, element.fields[1].name.c_str());
        if (lua_isnil(L, -1)) luaL_error(L, "Can't find value field in [%s]", field.name.c_str());
        lua_settable(L, array);
        lua_pop(L, 1);
    }

    lua_State* L;
};

void PushPlaceholder(lua_State* L, const Field& field) {
    switch (field.type) {
    case FieldType::Integer: lua_pushnumber(L, 0); break;
    case FieldType::Double: lua_pushnumber(L, 0.0); break;
    case FieldType::Boolean: lua_pushboolean(L, false); break;
    case FieldType::String: lua_pushliteral(L, ""); break;
    case FieldType::Struct:
        // Struct placeholders only name their type instead of expanding it, so a type that
        // contains itself cannot recurse. A single Item field gives {__type = "Item"}, and an
        // array of them ends up as {__array = "Item"}.
        if (field.array) {
            lua_pushstring(L, field.structType->name.c_str());
        } else {
            lua_createtable(L, 0, 1);
            lua_pushstring(L, field.structType->name.c_str());
            lua_setfield(L, -2, "__type");
        }
        break;
    }
}

} // namespace

// Nesting starts at depth 0. Unlike PushStruct, this hands the consumed count to the caller
// without comparing it with the input size.
size_t DecodeTable(lua_State* L, const Type& type, std::string_view bytes, int tableIndex) {
    return Decoder(L).Message(type, bytes, tableIndex, 0);
}

void PushDefaults(lua_State* L, const Type& type) {
    lua_createtable(L, 0, static_cast<int>(type.fields.size()));
    for (const Field& field : type.fields) {
        if (field.array) {
            // Array fields wrap the element placeholder under "__array", so an integer array shows
            // as {__array = 0}.
            lua_createtable(L, 0, 1);
            PushPlaceholder(L, field);
            lua_setfield(L, -2, "__array");
        } else {
            PushPlaceholder(L, field);
        }
        lua_setfield(L, -2, field.name.c_str());
    }
}

} // namespace skiff::luamods::sproto
