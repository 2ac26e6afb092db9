// The `pb.buffer` and `pb.slice` modules: low-level wire writing and reading driven by format strings.
#include "luamods/pb/PbBuffer.h"

#include "luamods/LuaModules.h"
#include "luamods/pb/PbState.h"
#include "luamods/pb/PbWire.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace skiff::luamods::pb {
namespace {

// Gives the object behind a userdata whose metatable is the one registered under `meta`, and null
// for any other value. It does not raise on a mismatch, so callers can use it to tell
// `b:pack(...)` from `buffer.pack(...)`.
template <typename T>
T* TestUserdata(lua_State* L, int index, const char* meta) {
    // lua_getmetatable pushes nothing when it fails, so this return leaves the stack balanced.
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
    luaL_getmetatable(L, meta);
    bool same = lua_rawequal(L, -1, -2) != 0;
    // Both metatables must be popped before `index` is used again, or a negative index would point
    // at a different slot.
    lua_pop(L, 2);
    return same ? static_cast<T*>(lua_touserdata(L, index)) : nullptr;
}

// The collector frees the userdata block but knows nothing of C++ members, so the destructor has
// to run from `__gc` to release the memory they own.
template <typename T>
int Collect(lua_State* L) {
    static_cast<T*>(lua_touserdata(L, 1))->~T();
    return 0;
}

// Creates the metatable of pb.Buffer or pb.Slice the first time it is needed, and pushes it.
void RegisterMeta(lua_State* L, const char* meta);

// ---- Writing ----

uint64_t CheckInteger(lua_State* L, int index) {
    // luaL_argerror does not return, so the value is present when it is dereferenced below.
    std::optional<uint64_t> value = ToInteger(L, index);
    if (!value)
        luaL_argerror(L, index, lua_pushfstring(L, "number/'#number' expected, got %s", luaL_typename(L, index)));
    return *value;
}

// Appends the values from argument `argument` on as `format` says; returns the next argument.
int PackFormat(lua_State* L, std::string& out, const char* format, int argument) {
    // Holds the offset in `out` where each open group's content starts, innermost last.
    std::vector<size_t> open;
    for (; *format != '\0'; ++format) {
        char option = *format;
        switch (option) {
        case ' ':
        case '\t':
        case '\n': break;
        case 'v': AppendVarint(out, CheckInteger(L, argument++)); break;
        case 'd':
        case 'x':
        // The three letters write the same four bytes, keeping the low 32 bits; they differ only
        // when read back. The same goes for the 64-bit letters below.
        case 'y': AppendFixed32(out, static_cast<uint32_t>(CheckInteger(L, argument++))); break;
        case 'q':
        case 'X':
        case 'Y': AppendFixed64(out, CheckInteger(L, argument++)); break;
        case 'i':
            // The value is cut to 32 bits and then sign-extended to 64, so -1 is written as a
            // ten-byte varint, the form protobuf uses for a negative int32.
            AppendVarint(
                out, static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(CheckInteger(L, argument++)))));
            break;
        // Only the low 32 bits are kept and no sign is extended: 4294967301 is written as 5.
        case 'u': AppendVarint(out, static_cast<uint32_t>(CheckInteger(L, argument++))); break;
        case 'I':
        case 'U': AppendVarint(out, CheckInteger(L, argument++)); break;
        // Zigzag interleaves the signs so that small negative numbers stay short: 0, -1, 1 and -2
        // become 0, 1, 2 and 3.
        case 'j': AppendVarint(out, EncodeZigzag32(static_cast<int32_t>(CheckInteger(L, argument++)))); break;
        case 'J': AppendVarint(out, EncodeZigzag64(static_cast<int64_t>(CheckInteger(L, argument++)))); break;
        // Lua's truth rules apply: nil, false and a missing argument write 0, while the number 0
        // counts as true and writes 1.
        case 'b': AppendVarint(out, lua_toboolean(L, argument++) ? 1 : 0); break;
        case 'f': {
            // The number is narrowed to a float and its bit pattern copied with memcpy, which
            // avoids reading one type through a pointer to another. 1.0 gives 0x3F800000.
            auto value = static_cast<float>(luaL_checknumber(L, argument++));
            uint32_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            AppendFixed32(out, bits);
            break;
        }
        case 'F': {
            double value = luaL_checknumber(L, argument++);
            uint64_t bits;
            std::memcpy(&bits, &value, sizeof bits);
            AppendFixed64(out, bits);
            break;
        }
        case 's': AppendBytes(out, CheckData(L, argument++)); break;
        // The bytes go in bare, with no length in front, so a reader has to be told the count.
        case 'c': out.append(CheckData(L, argument++)); break;
        case '(': open.push_back(out.size()); break;
        case ')': {
            // The length is known only now, so it is inserted in front of the content already
            // written. Packing "v(vv)" with 1, 2, 3 opens the group at offset 1 and turns 01 02 03
            // into 01 02 02 03. An enclosing group starts at or before this one, so its saved
            // offset still holds after the insertion.
            if (open.empty()) luaL_error(L, "unmatching ')' in format");
            size_t start = open.back();
            open.pop_back();
            std::string prefix;
            AppendVarint(prefix, out.size() - start);
            out.insert(start, prefix);
            break;
        }
        case '#': {
            // The bytes from the given 1-based offset to the end get a length prefix.
            lua_Integer offset = luaL_checkinteger(L, argument++);
            // The sign is tested before the cast, which would turn a negative offset into a huge
            // one. An offset one past the end is allowed and adds a zero length for an empty tail.
            // With three bytes, offset 2 puts the length 2 before the second. `argument` has
            // already moved on, hence the -1 in the report.
            luaL_argcheck(L, offset >= 1 && static_cast<size_t>(offset) <= out.size() + 1, argument - 1,
                          "offset out of buffer");
            size_t start = static_cast<size_t>(offset - 1);
            std::string prefix;
            AppendVarint(prefix, out.size() - start);
            out.insert(start, prefix);
            break;
        }
        default: luaL_error(L, "invalid formater: '%c'", option);
        }
    }
    // A group left open would have no length prefix, so the format is refused here.
    if (!open.empty()) luaL_error(L, "unmatching '(' in format");
    return argument;
}

// Takes every argument up to the stack top, so nothing else may have been pushed above them.
void AppendArguments(lua_State* L, Buffer& buffer, int from) {
    for (int i = from, top = lua_gettop(L); i <= top; ++i) buffer.bytes.append(CheckData(L, i));
}

Buffer& CheckBuffer(lua_State* L, int index) {
    Buffer* buffer = TestBuffer(L, index);
    // luaL_typerror does not return, so the reference below is never made from null.
    if (!buffer) luaL_typerror(L, index, BUFFER_META);
    return *buffer;
}

int BufferNew(lua_State* L) {
    // Called as buffer(...) the module table comes first.
    int from = lua_istable(L, 1) ? 2 : 1;
    // The new buffer lands above the arguments, so the loop stops short of its slot. For
    // buffer.new("ab", "cd") `self` is 3 and slots 1 and 2 are appended. AppendArguments would run
    // on into the buffer itself.
    Buffer& buffer = PushBuffer(L);
    int self = lua_gettop(L);
    for (int i = from; i < self; ++i) buffer.bytes.append(CheckData(L, i));
    return 1;
}

int BufferReset(lua_State* L) {
    Buffer& buffer = CheckBuffer(L, 1);
    buffer.bytes.clear();
    AppendArguments(L, buffer, 2);
    // Cutting the stack back to the first argument returns the buffer itself, so calls can be
    // chained.
    lua_settop(L, 1);
    return 1;
}

// b:pack(fmt, ...) appends and returns b; buffer.pack(fmt, ...) returns the bytes.
int BufferPack(lua_State* L) {
    // The first argument selects the form. With a buffer the format is argument 2 and the values
    // start at 3; without one, both move down by one.
    if (Buffer* buffer = TestBuffer(L, 1)) {
        PackFormat(L, buffer->bytes, luaL_checkstring(L, 2), 3);
        lua_settop(L, 1);
        return 1;
    }
    std::string out;
    PackFormat(L, out, luaL_checkstring(L, 1), 2);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int BufferResult(lua_State* L) {
    Buffer& buffer = CheckBuffer(L, 1);
    size_t begin = 0;
    size_t end = 0;
    // `begin` and `end` are used as a zero-based, half-open range, so equal values give an empty
    // string.
    RangeArguments(L, 2, buffer.bytes.size(), begin, end);
    lua_pushlstring(L, buffer.bytes.data() + begin, end - begin);
    return 1;
}

int BufferToHex(lua_State* L) {
    Buffer& buffer = CheckBuffer(L, 1);
    size_t begin = 0;
    size_t end = 0;
    RangeArguments(L, 2, buffer.bytes.size(), begin, end);
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    std::string text;
    for (size_t i = begin; i < end; ++i) {
        if (i > begin) text.push_back(' ');
        // char may be signed, and a byte of 0x80 or more would then give a negative index into
        // DIGITS. The bytes 8, 150 and 1 come out as "08 96 01".
        auto byte = static_cast<unsigned char>(buffer.bytes[i]);
        text.push_back(DIGITS[byte >> 4]);
        text.push_back(DIGITS[byte & 15]);
    }
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int BufferLength(lua_State* L) {
    lua_pushinteger(L, static_cast<lua_Integer>(CheckBuffer(L, 1).bytes.size()));
    return 1;
}

int BufferToString(lua_State* L) {
    lua_pushfstring(L, "pb.Buffer: %p", lua_touserdata(L, 1));
    return 1;
}

// One table serves as both the module's functions and the `__index` of its objects, so each
// function must cope with being called either way or raise on a wrong first argument.
constexpr luaL_Reg BUFFER_METHODS[] = {
    {"new", BufferNew},       {"reset", BufferReset}, {"pack", BufferPack},
    {"result", BufferResult}, {"tohex", BufferToHex}, {nullptr, nullptr},
};

// ---- Reading ----

Slice& CheckSlice(lua_State* L, int index) {
    Slice* slice = TestSlice(L, index);
    if (!slice) luaL_typerror(L, index, SLICE_META);
    return *slice;
}

Slice& PushSlice(lua_State* L, std::string_view bytes) {
    // The object is constructed before the metatable is attached, so `__gc` can never run on raw
    // memory. The metatable goes on before the bytes are filled in, so the collector cleans up if
    // that fails.
    auto slice = new (lua_newuserdata(L, sizeof(Slice))) Slice();
    RegisterMeta(L, SLICE_META);
    lua_setmetatable(L, -2);
    slice->bytes.assign(bytes);
    // This first view spans all the bytes and is never popped, so there is always a current view.
    slice->views.push_back({0, 0, bytes.size()});
    return *slice;
}

int SliceNew(lua_State* L) {
    int from = lua_istable(L, 1) ? 2 : 1;
    std::string_view data = CheckData(L, from);
    size_t begin = 0;
    size_t end = 0;
    // The range picks which part of the data the slice holds, and positions in the slice count
    // from the start of that part.
    RangeArguments(L, from + 1, data.size(), begin, end);
    PushSlice(L, data.substr(begin, end - begin));
    return 1;
}

// Reads values from the slice's current view as `format` says, pushing them; returns their count.
int UnpackFormat(lua_State* L, Slice& slice, const char* format, int argument) {
    int results = 0;
    for (; *format != '\0'; ++format) {
        // A fresh reader starts at the view's position for each option, and the position is stored
        // back only once the value was read. After an error the slice therefore still stands at
        // the value that failed, with the earlier ones consumed.
        Slice::View& view = slice.Current();
        WireReader reader(slice.bytes.data(), slice.bytes.data() + view.at, slice.bytes.data() + view.end);
        size_t offset = reader.Offset();
        // Results pile up on the stack, and a long format could outgrow the slots Lua guarantees a
        // C function.
        luaL_checkstack(L, 2, "too many results");
        char option = *format;
        uint64_t bits = 0;
        uint32_t bits32 = 0;
        auto varint = [&] {
            if (!reader.ReadVarint(bits)) luaL_error(L, "invalid varint value at offset %d", static_cast<int>(offset));
        };
        auto fixed32 = [&] {
            if (!reader.ReadFixed32(bits32))
                luaL_error(L, "invalid fixed32 value at offset %d", static_cast<int>(offset));
        };
        auto fixed64 = [&] {
            if (!reader.ReadFixed64(bits))
                luaL_error(L, "invalid fixed64 value at offset %d", static_cast<int>(offset));
        };
        const Options& options = CurrentState(L).options;
        switch (option) {
        case ' ':
        case '\t':
        case '\n': continue;
        case 'v':
        case 'I':
            varint();
            // The last argument is what sets 'U' and 'X' apart from the other 64-bit letters: they
            // ask for an unsigned reading of the same bits.
            PushInteger(L, options, bits, false);
            break;
        case 'U':
            varint();
            PushInteger(L, options, bits, true);
            break;
        case 'i':
            varint();
            // Keeping the low 32 bits undoes the sign extension done when packing, so the ten-byte
            // form of -1 reads as -1 again.
            lua_pushnumber(L, static_cast<int32_t>(bits));
            break;
        case 'u':
            varint();
            lua_pushnumber(L, static_cast<uint32_t>(bits));
            break;
        case 'j':
            varint();
            lua_pushnumber(L, DecodeZigzag32(static_cast<uint32_t>(bits)));
            break;
        case 'J':
            varint();
            PushInteger(L, options, static_cast<uint64_t>(DecodeZigzag64(bits)), false);
            break;
        case 'b':
            varint();
            lua_pushboolean(L, bits != 0);
            break;
        case 'd':
        case 'x':
            fixed32();
            // Read as unsigned: four bytes of FF give 4294967295 here and -1 under 'y'. A Lua
            // number holds either exactly.
            lua_pushnumber(L, bits32);
            break;
        case 'y':
            fixed32();
            lua_pushnumber(L, static_cast<int32_t>(bits32));
            break;
        case 'q':
        case 'Y':
            fixed64();
            PushInteger(L, options, bits, false);
            break;
        case 'X':
            fixed64();
            PushInteger(L, options, bits, true);
            break;
        case 'f': {
            fixed32();
            float value;
            std::memcpy(&value, &bits32, sizeof value);
            lua_pushnumber(L, value);
            break;
        }
        case 'F': {
            fixed64();
            double value;
            std::memcpy(&value, &bits, sizeof value);
            lua_pushnumber(L, value);
            break;
        }
        case 's': {
            varint();
            std::string_view bytes;
            // The length is compared as 64 bits before it is narrowed to size_t. The message masks
            // it because `%d` takes an int.
            if (bits > reader.Remaining() || !reader.ReadRaw(static_cast<size_t>(bits), bytes))
                luaL_error(L, "unfinished bytes (len %d at offset %d)", static_cast<int>(bits & INT32_MAX),
                           static_cast<int>(reader.Offset()));
            lua_pushlstring(L, bytes.data(), bytes.size());
            break;
        }
        case 'c': {
            lua_Integer count = luaL_checkinteger(L, argument++);
            std::string_view bytes;
            // A negative count is refused first, as the cast would make it a huge length.
            if (count < 0 || !reader.ReadRaw(static_cast<size_t>(count), bytes))
                luaL_error(L, "unfinished bytes (len %d at offset %d)", static_cast<int>(count),
                           static_cast<int>(offset));
            lua_pushlstring(L, bytes.data(), bytes.size());
            break;
        }
        // Gives the position counted from 1 at the start of the view, which '*' accepts to come
        // back to the same place. Nothing is consumed.
        case '@': lua_pushinteger(L, static_cast<lua_Integer>(view.at - view.begin + 1)); break;
        case '*':
        case '+': {
            lua_Integer value = luaL_checkinteger(L, argument++);
            // '*' counts from the view's start and '+' from the current position, both clamped to
            // the view. In a view from 10 to 20 standing at 14, '*' with 3 and '+' with -2 both go
            // to 12, while '+' with 100 stops at 20.
            lua_Integer base =
                option == '*' ? static_cast<lua_Integer>(view.begin) - 1 : static_cast<lua_Integer>(view.at);
            lua_Integer target = base + value;
            if (target < static_cast<lua_Integer>(view.begin)) target = static_cast<lua_Integer>(view.begin);
            if (target > static_cast<lua_Integer>(view.end)) target = static_cast<lua_Integer>(view.end);
            view.at = static_cast<size_t>(target);
            // Skips the write-back below, where the unmoved reader would undo the jump, and the
            // result count, as nothing was pushed.
            continue;
        }
        default: luaL_error(L, "invalid formater: '%c'", option);
        }
        view.at = static_cast<size_t>(reader.Position() - slice.bytes.data());
        ++results;
    }
    return results;
}

// s:unpack(fmt, ...), or slice.unpack(data, fmt, ...) on bytes directly.
int SliceUnpack(lua_State* L) {
    if (Slice* slice = TestSlice(L, 1)) return UnpackFormat(L, *slice, luaL_checkstring(L, 2), 3);
    std::string_view data = CheckData(L, 1);
    const char* format = luaL_checkstring(L, 2);
    Slice& slice = PushSlice(L, data);
    // Moving the temporary slice to the bottom keeps it reachable while it is read and leaves the
    // results on top. It shifts the data to 2, the format to 3 and the first extra argument to 4.
    lua_insert(L, 1);
    return UnpackFormat(L, slice, format, 4);
}

// s:enter() steps into the length-delimited value at the current position; s:enter(i, j) into a part
// of the current view.
int SliceEnter(lua_State* L) {
    Slice& slice = CheckSlice(L, 1);
    Slice::View& view = slice.Current();
    if (lua_isnoneornil(L, 2)) {
        WireReader reader(slice.bytes.data(), slice.bytes.data() + view.at, slice.bytes.data() + view.end);
        size_t offset = reader.Offset();
        uint64_t length;
        if (!reader.ReadVarint(length))
            luaL_error(L, "invalid bytes length: 0 (at offset %d)", static_cast<int>(offset));
        if (length > reader.Remaining())
            luaL_error(L, "unfinished bytes (len %d at offset %d)", static_cast<int>(length & INT32_MAX),
                       static_cast<int>(reader.Offset()));
        size_t begin = static_cast<size_t>(reader.Position() - slice.bytes.data());
        // The outer view is moved past the whole value now, so leaving resumes behind it however
        // much was read inside. It is written before push_back, which may move the views and leave
        // `view` dangling. For 03 61 62 63 08 read from 0, the outer position becomes 4 and the
        // new view covers offsets 1 to 4.
        view.at = begin + static_cast<size_t>(length);
        slice.views.push_back({begin, begin, begin + static_cast<size_t>(length)});
    } else {
        size_t begin = 0;
        size_t end = 0;
        // The range is relative to the current view, so its start is added back. Unlike the form
        // above, this leaves the outer position where it was.
        RangeArguments(L, 2, view.end - view.begin, begin, end);
        size_t base = view.begin;
        slice.views.push_back({base + begin, base + begin, base + end});
    }
    lua_settop(L, 1);
    return 1;
}

int SliceLeave(lua_State* L) {
    Slice& slice = CheckSlice(L, 1);
    // Leaves one view by default. A count above the depth stops at the outermost view, and zero or
    // less leaves none. The slice is returned along with the depth that remains.
    lua_Integer count = luaL_optinteger(L, 2, 1);
    while (count-- > 0 && slice.views.size() > 1) slice.views.pop_back();
    lua_settop(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(slice.views.size()));
    return 2;
}

// s:level() gives the depth of entered views; s:level(n) the position, start and end of view n.
int SliceLevel(lua_State* L) {
    Slice& slice = CheckSlice(L, 1);
    auto levels = static_cast<lua_Integer>(slice.views.size());
    if (lua_isnoneornil(L, 2)) {
        lua_pushinteger(L, levels);
        return 1;
    }
    lua_Integer level = luaL_checkinteger(L, 2);
    // Negative levels count from the innermost: with three views, -1 is the third and -3 the
    // first. Zero and anything still out of range return no values.
    if (level < 0) level += levels + 1;
    if (level < 1 || level > levels) return 0;
    const Slice::View& view = slice.views[static_cast<size_t>(level - 1)];
    // These count from the start of the whole slice, not of the view as '@' does. The end needs no
    // +1, because an exclusive zero-based end equals the last position counted from 1: a view from
    // 10 to 20 standing at 12 gives 13, 11, 20.
    lua_pushinteger(L, static_cast<lua_Integer>(view.at + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(view.begin + 1));
    lua_pushinteger(L, static_cast<lua_Integer>(view.end));
    return 3;
}

int SliceResult(lua_State* L) {
    Slice& slice = CheckSlice(L, 1);
    const Slice::View& view = slice.Current();
    size_t begin = 0;
    size_t end = 0;
    // Measured from the view's start rather than the read position, so bytes already read can
    // still be fetched.
    RangeArguments(L, 2, view.end - view.begin, begin, end);
    lua_pushlstring(L, slice.bytes.data() + view.begin + begin, end - begin);
    return 1;
}

int SliceLength(lua_State* L) {
    const Slice::View& view = CheckSlice(L, 1).Current();
    // `#s` is the number of bytes still unread in the current view, so it shrinks as values are
    // unpacked.
    lua_pushinteger(L, static_cast<lua_Integer>(view.end - view.at));
    return 1;
}

int SliceToString(lua_State* L) {
    lua_pushfstring(L, "pb.Slice: %p", lua_touserdata(L, 1));
    return 1;
}

constexpr luaL_Reg SLICE_METHODS[] = {
    {"new", SliceNew},     {"unpack", SliceUnpack}, {"enter", SliceEnter}, {"leave", SliceLeave},
    {"level", SliceLevel}, {"result", SliceResult}, {nullptr, nullptr},
};

void RegisterMeta(lua_State* L, const char* meta) {
    // luaL_newmetatable pushes the table whether or not it already existed, so the early return
    // also leaves it on the stack for the caller's lua_setmetatable.
    if (!luaL_newmetatable(L, meta)) return;
    // Every name other than BUFFER_META is treated as a slice, so a third type would need its own
    // branch here.
    bool isBuffer = std::strcmp(meta, BUFFER_META) == 0;
    lua_newtable(L);
    luaL_register(L, nullptr, isBuffer ? BUFFER_METHODS : SLICE_METHODS);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, isBuffer ? Collect<Buffer> : Collect<Slice>);
    lua_setfield(L, -2, "__gc");
    lua_pushcfunction(L, isBuffer ? BufferLength : SliceLength);
    lua_setfield(L, -2, "__len");
    lua_pushcfunction(L, isBuffer ? BufferToString : SliceToString);
    lua_setfield(L, -2, "__tostring");
}

// A module table that can also be called to make a new object.
int OpenModule(lua_State* L, const luaL_Reg* functions, lua_CFunction construct) {
    // A call through `__call` passes the module table as the first argument, which is why the
    // constructors skip a leading table.
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, construct);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, -2);
    return 1;
}

} // namespace

Buffer* TestBuffer(lua_State* L, int index) { return TestUserdata<Buffer>(L, index, BUFFER_META); }
Slice* TestSlice(lua_State* L, int index) { return TestUserdata<Slice>(L, index, SLICE_META); }

// Leaves the new buffer on top of the stack. The reference is valid only while Lua can still reach
// that userdata, so keep it on the stack during use.
Buffer& PushBuffer(lua_State* L) {
    auto buffer = new (lua_newuserdata(L, sizeof(Buffer))) Buffer();
    RegisterMeta(L, BUFFER_META);
    lua_setmetatable(L, -2);
    return *buffer;
}

} // namespace skiff::luamods::pb

extern "C" int luaopen_pb_buffer(lua_State* L) {
    using namespace skiff::luamods::pb;
    return OpenModule(L, BUFFER_METHODS, BufferNew);
}

extern "C" int luaopen_pb_slice(lua_State* L) {
    using namespace skiff::luamods::pb;
    return OpenModule(L, SLICE_METHODS, SliceNew);
}
