// Encoding of Lua tables as sproto messages: fields in tag order, small integers and booleans inline in
// their slots, everything else as length-prefixed data items.
#include "luamods/sproto/SprotoCodec.h"

#include "luamods/sproto/SprotoWire.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace skiff::luamods::sproto {
namespace {

constexpr int64_t MAX_INLINE = 0x7ffe;

// Truncates toward zero, saturating where the double is outside the 64-bit range.
int64_t TruncateToInt64(lua_Number number) {
    if (std::isnan(number)) return 0;
    if (number >= 9223372036854775807.0) return INT64_MAX;
    if (number <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(number);
}

bool FitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

class Encoder {
public:
    Encoder(lua_State* L, std::string& out) : L(L), mOut(out) {}

    // Appends the message for the table at `index`.
    void Message(const Type& type, int index, int depth) {
        if (depth > MAX_DEPTH) luaL_error(L, "The table is too deep");
        luaL_checkstack(L, 8, "sproto encode");
        index = index < 0 ? lua_gettop(L) + index + 1 : index;
        const size_t start = mOut.size();
        // Room for the worst case of one skip slot and one value slot per field; compacted at the end.
        const size_t maxSlots = type.fields.size() * 2;
        mOut.append(2 + maxSlots * 2, '\0');
        mReserved += maxSlots * 2;
        const size_t dataStart = mOut.size();
        size_t slots = 0;
        int lastTag = -1;
        for (const Field& field : type.fields) {
            lua_getfield(L, index, field.name.c_str());
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                continue;
            }
            std::optional<uint16_t> inlineSlot = Value(type, field, depth);
            lua_pop(L, 1);
            int gap = field.tag - lastTag - 1;
            if (gap > 0) PutU16(mOut, start + 2 + 2 * slots++, static_cast<uint16_t>(2 * gap - 1));
            PutU16(mOut, start + 2 + 2 * slots++, inlineSlot.value_or(0));
            lastTag = field.tag;
        }
        PutU16(mOut, start, static_cast<uint16_t>(slots));
        const size_t slotsEnd = start + 2 + 2 * slots;
        mOut.erase(slotsEnd, dataStart - slotsEnd);
        mReserved -= maxSlots * 2;
        CheckSize();
    }

private:
    // The limit is on the encoded result, so the slot room still reserved by messages being written
    // (freed when each is compacted) does not count; at the top level nothing is reserved and the check
    // is exact.
    void CheckSize() const {
        if (mOut.size() - mReserved > MAX_ENCODED_SIZE)
            luaL_error(L, "object is too large (>%d)", static_cast<int>(MAX_ENCODED_SIZE));
    }

    // Encodes the value on top of the stack; returns the inline slot, or nothing after appending a data item.
    std::optional<uint16_t> Value(const Type& type, const Field& field, int depth) {
        if (field.array) {
            CheckArrayValue(type, field);
            size_t lengthAt = BeginItem();
            if (field.map)
                MapElements(field, depth);
            else if (field.IsMainIndexed())
                IndexedElements(field, depth);
            else
                ArrayElements(type, field, depth);
            EndItem(lengthAt);
            return std::nullopt;
        }
        switch (field.type) {
        case FieldType::Integer:
            return IntegerValue(field.IsDecimal() ? DecimalOf(lua_tonumber(L, -1), field)
                                                  : CheckInteger(type, field, -1, 0));
        case FieldType::Boolean: return static_cast<uint16_t>(CheckBoolean(type, field, -1, 0) ? 4 : 2);
        case FieldType::Double:
            AppendU32(mOut, 8);
            AppendDouble(lua_tonumber(L, -1));
            return std::nullopt;
        case FieldType::String: StringItem(type, field, -1, 0); return std::nullopt;
        case FieldType::Struct: StructItem(*field.structType, -1, depth); return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<uint16_t> IntegerValue(int64_t value) {
        if (value >= 0 && value <= MAX_INLINE) return static_cast<uint16_t>((value + 1) * 2);
        if (FitsInt32(value)) {
            AppendU32(mOut, 4);
            AppendU32(mOut, static_cast<uint32_t>(value));
        } else {
            AppendU32(mOut, 8);
            AppendU64(mOut, static_cast<uint64_t>(value));
        }
        return std::nullopt;
    }

    void AppendDouble(double value) {
        uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        AppendU64(mOut, bits);
    }

    int64_t DecimalOf(lua_Number number, const Field& field) const {
        return TruncateToInt64(std::round(number * field.scale));
    }

    int64_t CheckInteger(const Type& type, const Field& field, int index, int element) const {
        if (!lua_isnumber(L, index)) TypeError(type, field, element, "an integer", index);
        return TruncateToInt64(lua_tonumber(L, index));
    }

    bool CheckBoolean(const Type& type, const Field& field, int index, int element) const {
        if (!lua_isboolean(L, index)) TypeError(type, field, element, "a boolean", index);
        return lua_toboolean(L, index) != 0;
    }

    [[noreturn]] void TypeError(const Type& type, const Field& field, int element, const char* what, int index) const {
        luaL_error(L, "%s.%s[%d] is not %s (Is a %s)", type.name.c_str(), field.name.c_str(), element, what,
                   luaL_typename(L, index));
        std::abort();
    }

    void StringItem(const Type& type, const Field& field, int index, int element) {
        if (lua_type(L, index) != LUA_TSTRING) TypeError(type, field, element, "a string", index);
        size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        if (length > MAX_ENCODED_SIZE) CheckSizeOf(length);
        AppendU32(mOut, static_cast<uint32_t>(length));
        mOut.append(text, length);
        CheckSize();
    }

    void CheckSizeOf(size_t length) const {
        if (length > MAX_ENCODED_SIZE) luaL_error(L, "object is too large (>%d)", static_cast<int>(MAX_ENCODED_SIZE));
    }

    // A struct value as a data item: its length, then the nested message.
    void StructItem(const Type& type, int index, int depth) {
        size_t lengthAt = BeginItem();
        Message(type, index, depth + 1);
        EndItem(lengthAt);
    }

    size_t BeginItem() {
        mOut.append(4, '\0');
        return mOut.size() - 4;
    }

    void EndItem(size_t lengthAt) { PutU32(mOut, lengthAt, static_cast<uint32_t>(mOut.size() - lengthAt - 4)); }

    // Arrays come as tables, or as userdata that can be walked: with `__pairs`, or (for plain arrays,
    // read by index) with `__index`.
    void CheckArrayValue(const Type& type, const Field& field) const {
        if (lua_istable(L, -1)) return;
        if (lua_type(L, -1) == LUA_TUSERDATA) {
            bool walkable = luaL_getmetafield(L, -1, "__pairs") != 0;
            if (!walkable && !field.map && !field.IsMainIndexed()) walkable = luaL_getmetafield(L, -1, "__index") != 0;
            if (walkable) {
                lua_pop(L, 1);
                return;
            }
        }
        luaL_error(L, "%s.%s(%d) should be a table or an userdata with metamethods (Is a %s)", type.name.c_str(),
                   field.name.c_str(), 1, luaL_typename(L, -1));
    }

    // Elements t[1], t[2], ... up to the first nil; indexing goes through metamethods. Each element is on
    // top of the stack while `visit(element)` runs, which leaves the stack as it found it.
    template <typename Visit>
    void ForEachElement(Visit&& visit) {
        int array = lua_gettop(L);
        for (int i = 1;; ++i) {
            lua_pushinteger(L, i);
            lua_gettable(L, array);
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                return;
            }
            visit(i);
            lua_pop(L, 1);
        }
    }

    void ArrayElements(const Type& type, const Field& field, int depth) {
        switch (field.type) {
        case FieldType::Integer:
        case FieldType::Double: {
            std::vector<int64_t> values;
            bool wide = field.type == FieldType::Double;
            ForEachElement([&](int i) {
                int64_t value;
                if (field.type == FieldType::Double) {
                    double number = lua_tonumber(L, -1);
                    std::memcpy(&value, &number, sizeof value);
                } else {
                    value =
                        field.IsDecimal() ? DecimalOf(lua_tonumber(L, -1), field) : CheckInteger(type, field, -1, i);
                    wide = wide || !FitsInt32(value);
                }
                values.push_back(value);
                CheckSizeOf(values.size() * 8);
            });
            if (values.empty()) return;
            mOut.push_back(static_cast<char>(wide ? 8 : 4));
            for (int64_t value : values) {
                if (wide)
                    AppendU64(mOut, static_cast<uint64_t>(value));
                else
                    AppendU32(mOut, static_cast<uint32_t>(value));
            }
            break;
        }
        case FieldType::Boolean:
            ForEachElement([&](int i) {
                mOut.push_back(CheckBoolean(type, field, -1, i) ? 1 : 0);
                CheckSize();
            });
            break;
        case FieldType::String: ForEachElement([&](int i) { StringItem(type, field, -1, i); }); break;
        case FieldType::Struct: ForEachElement([&](int) { StructItem(*field.structType, -1, depth); }); break;
        }
    }

    // Walks the table on top of the stack with its `__pairs` metamethod if it has one, else with next;
    // `visit()` sees the key at -2 and the value at -1 and leaves them there.
    template <typename Visit>
    void ForEachPair(Visit&& visit) {
        int table = lua_gettop(L);
        if (luaL_getmetafield(L, table, "__pairs")) {
            lua_pushvalue(L, table);
            lua_call(L, 1, 3);
            int iterator = lua_gettop(L) - 2;
            for (;;) {
                lua_pushvalue(L, iterator);
                lua_pushvalue(L, iterator + 1);
                lua_pushvalue(L, iterator + 2);
                lua_call(L, 2, 2);
                if (lua_isnil(L, -2)) {
                    lua_pop(L, 2);
                    break;
                }
                visit();
                lua_pop(L, 1);
                lua_replace(L, iterator + 2);
            }
            lua_settop(L, table);
            return;
        }
        lua_pushnil(L);
        while (lua_next(L, table) != 0) {
            visit();
            lua_pop(L, 1);
        }
    }

    // `*T(key)`: the values are the elements; the keys are not looked at.
    void IndexedElements(const Field& field, int depth) {
        ForEachPair([&] { StructItem(*field.structType, -1, depth); });
    }

    // `*T()`: each pair becomes an element whose first field holds the key and second the value.
    void MapElements(const Field& field, int depth) {
        const Type& element = *field.structType;
        ForEachPair([&] {
            lua_createtable(L, 0, 2);
            lua_pushvalue(L, -3);
            lua_setfield(L, -2, element.fields[0].name.c_str());
            lua_pushvalue(L, -2);
            lua_setfield(L, -2, element.fields[1].name.c_str());
            StructItem(element, -1, depth);
            lua_pop(L, 1);
        });
    }

    lua_State* L;
    std::string& mOut;
    size_t mReserved = 0; // slot room reserved by the messages being written, not yet compacted away
};

} // namespace

std::string EncodeTable(lua_State* L, const Type& type, int index) {
    std::string out;
    out.reserve(256);
    Encoder(L, out).Message(type, index, 0);
    return out;
}

} // namespace skiff::luamods::sproto
