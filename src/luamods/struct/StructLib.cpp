// The `struct` module: packs Lua values into binary strings and back, driven by a format string
// (byte order, alignment, integers of 1 to 32 bytes, floats, zero-terminated and sized strings).
#include "luamods/LuaModules.h"

#include <bit>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace skiff::luamods {
namespace {

constexpr int MAX_INT_SIZE = 32;
// The alignment of a double inside struct { char; double; }, but at least sizeof(int).
constexpr int NATIVE_MAX_ALIGN = alignof(double) > sizeof(int) ? alignof(double) : sizeof(int);

enum class Endian { Little, Big };

constexpr Endian NativeEndian() { return std::endian::native == std::endian::little ? Endian::Little : Endian::Big; }

// The settings that carry across one format string; every call starts afresh.
struct Header {
    Endian endian = NativeEndian();
    int align = 1;
};

// Reads the number written straight after an option, or returns `fallback` when there is none.
int ReadNumber(lua_State* L, const char** format, int fallback) {
    if (!std::isdigit(static_cast<unsigned char>(**format))) return fallback;
    int value = 0;
    do {
        int digit = *((*format)++) - '0';
        if (value > (INT_MAX - digit) / 10) luaL_error(L, "integral size overflow");
        value = value * 10 + digit;
    } while (std::isdigit(static_cast<unsigned char>(**format)));
    return value;
}

// The byte size of an option (0 for control options and `s`); consumes the option's number.
size_t OptionSize(lua_State* L, char option, const char** format) {
    switch (option) {
    case 'B':
    case 'b': return sizeof(char);
    case 'H':
    case 'h': return sizeof(short);
    case 'L':
    case 'l': return sizeof(long);
    case 'T': return sizeof(size_t);
    case 'f': return sizeof(float);
    case 'd': return sizeof(double);
    case 'x': return 1;
    case 'c': return static_cast<size_t>(ReadNumber(L, format, 1));
    case 'i':
    case 'I': {
        int size = ReadNumber(L, format, sizeof(int));
        if (size > MAX_INT_SIZE) luaL_error(L, "integral size %d is larger than limit of %d", size, MAX_INT_SIZE);
        return static_cast<size_t>(size);
    }
    default: return 0;
    }
}

// Padding before an item at offset `position`. The formula assumes a power-of-two alignment; odd sizes
// such as `i3` give odd padding, as the format has always done.
size_t Padding(size_t position, const Header& header, char option, size_t size) {
    if (size == 0 || option == 'c') return 0;
    if (size > static_cast<size_t>(header.align)) size = static_cast<size_t>(header.align);
    return (size - (position & (size - 1))) & (size - 1);
}

void ControlOption(lua_State* L, char option, const char** format, Header& header) {
    switch (option) {
    case ' ': return;
    case '>': header.endian = Endian::Big; return;
    case '<': header.endian = Endian::Little; return;
    case '!': {
        int align = ReadNumber(L, format, NATIVE_MAX_ALIGN);
        if (align <= 0 || (align & (align - 1)) != 0) luaL_error(L, "alignment %d is not a power of 2", align);
        header.align = align;
        return;
    }
    default: luaL_argerror(L, 1, lua_pushfstring(L, "invalid format option '%c'", option));
    }
}

void ToOrder(char* bytes, size_t size, Endian endian) {
    if (endian != NativeEndian()) {
        for (size_t i = 0, j = size - 1; i < j; ++i, --j) std::swap(bytes[i], bytes[j]);
    }
}

// Negative numbers are truncated to a signed 64-bit value and written in two's complement, others to an
// unsigned one. Values the target cannot hold saturate instead of invoking undefined conversions.
uint64_t IntegerBits(lua_Number number) {
    if (std::isnan(number)) return 0;
    if (number < 0) {
        if (number <= -9223372036854775808.0) return static_cast<uint64_t>(INT64_MIN);
        return static_cast<uint64_t>(static_cast<int64_t>(number));
    }
    if (number >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<uint64_t>(number);
}

void PutInteger(lua_State* L, std::string& out, int argument, Endian endian, size_t size) {
    uint64_t value = IntegerBits(luaL_checknumber(L, argument));
    char bytes[MAX_INT_SIZE] = {};
    // Fields wider than 8 bytes get the 8 value bytes and then zeros: no sign extension.
    for (size_t i = 0; i < size; ++i) {
        size_t index = endian == Endian::Little ? i : size - 1 - i;
        bytes[index] = static_cast<char>(value & 0xff);
        value = i < 7 ? value >> 8 : 0;
    }
    out.append(bytes, size);
}

lua_Number GetInteger(const char* bytes, Endian endian, bool isSigned, size_t size) {
    uint64_t value = 0;
    // Fields wider than 8 bytes keep their 8 low-order bytes.
    for (size_t i = 0; i < size; ++i) {
        size_t index = endian == Endian::Big ? i : size - 1 - i;
        value = (value << 8) | static_cast<unsigned char>(bytes[index]);
    }
    if (!isSigned) return static_cast<lua_Number>(value);
    if (size > 0 && size < 8) {
        uint64_t mask = ~uint64_t{0} << (size * 8 - 1);
        if (value & mask) value |= mask;
    }
    return static_cast<lua_Number>(static_cast<int64_t>(value));
}

int Pack(lua_State* L) {
    const char* format = luaL_checkstring(L, 1);
    Header header;
    int argument = 2;
    // A nil after the arguments makes a missing value read "got nil", as scripts have always seen it.
    lua_pushnil(L);
    std::string out;
    while (*format != '\0') {
        char option = *format++;
        size_t size = OptionSize(L, option, &format);
        out.append(Padding(out.size(), header, option, size), '\0');
        switch (option) {
        case 'b':
        case 'B':
        case 'h':
        case 'H':
        case 'l':
        case 'L':
        case 'T':
        case 'i':
        case 'I': PutInteger(L, out, argument++, header.endian, size); break;
        case 'x': out.push_back('\0'); break;
        case 'f': {
            float value = static_cast<float>(luaL_checknumber(L, argument++));
            char bytes[sizeof value];
            std::memcpy(bytes, &value, sizeof value);
            ToOrder(bytes, sizeof bytes, header.endian);
            out.append(bytes, sizeof bytes);
            break;
        }
        case 'd': {
            double value = luaL_checknumber(L, argument++);
            char bytes[sizeof value];
            std::memcpy(bytes, &value, sizeof value);
            ToOrder(bytes, sizeof bytes, header.endian);
            out.append(bytes, sizeof bytes);
            break;
        }
        case 'c':
        case 's': {
            size_t length = 0;
            const char* text = luaL_checklstring(L, argument++, &length);
            if (size == 0) size = length;
            // The argument number is one past the string's own, as it has always been reported.
            luaL_argcheck(L, length >= size, argument, "string too short");
            out.append(text, size);
            if (option == 's') out.push_back('\0');
            break;
        }
        default: ControlOption(L, option, &format, header);
        }
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int Unpack(lua_State* L) {
    const char* format = luaL_checkstring(L, 1);
    size_t length = 0;
    const char* data = luaL_checklstring(L, 2, &length);
    lua_Integer init = luaL_optinteger(L, 3, 1);
    luaL_argcheck(L, init >= 1 && static_cast<size_t>(init - 1) <= length, 3, "initial position out of string");
    size_t position = static_cast<size_t>(init - 1);
    Header header;
    int results = 0;
    while (*format != '\0') {
        char option = *format++;
        size_t size = OptionSize(L, option, &format);
        position += Padding(position, header, option, size);
        luaL_argcheck(L, position <= length && size <= length - position, 2, "data string too short");
        luaL_checkstack(L, 2, "too many results");
        switch (option) {
        case 'b':
        case 'B':
        case 'h':
        case 'H':
        case 'l':
        case 'L':
        case 'T':
        case 'i':
        case 'I': {
            bool isSigned = std::islower(static_cast<unsigned char>(option)) != 0;
            lua_pushnumber(L, GetInteger(data + position, header.endian, isSigned, size));
            ++results;
            break;
        }
        case 'x': break;
        case 'f': {
            char bytes[sizeof(float)];
            std::memcpy(bytes, data + position, sizeof bytes);
            ToOrder(bytes, sizeof bytes, header.endian);
            float value;
            std::memcpy(&value, bytes, sizeof value);
            lua_pushnumber(L, value);
            ++results;
            break;
        }
        case 'd': {
            char bytes[sizeof(double)];
            std::memcpy(bytes, data + position, sizeof bytes);
            ToOrder(bytes, sizeof bytes, header.endian);
            double value;
            std::memcpy(&value, bytes, sizeof value);
            lua_pushnumber(L, value);
            ++results;
            break;
        }
        case 'c': {
            if (size == 0) {
                // `c0` takes its length from the value read just before it, and replaces that value.
                if (results == 0 || !lua_isnumber(L, -1)) luaL_error(L, "format 'c0' needs a previous size");
                lua_Number previous = lua_tonumber(L, -1);
                lua_pop(L, 1);
                --results;
                luaL_argcheck(L, previous >= 0 && previous <= static_cast<lua_Number>(length - position), 2,
                              "data string too short");
                size = static_cast<size_t>(previous);
            }
            lua_pushlstring(L, data + position, size);
            ++results;
            break;
        }
        case 's': {
            const void* end = std::memchr(data + position, '\0', length - position);
            if (end == nullptr) luaL_error(L, "unfinished string in data");
            size = static_cast<size_t>(static_cast<const char*>(end) - (data + position)) + 1;
            lua_pushlstring(L, data + position, size - 1);
            ++results;
            break;
        }
        default: ControlOption(L, option, &format, header);
        }
        position += size;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(position + 1));
    return results + 1;
}

int Size(lua_State* L) {
    const char* format = luaL_checkstring(L, 1);
    Header header;
    size_t position = 0;
    while (*format != '\0') {
        char option = *format++;
        size_t size = OptionSize(L, option, &format);
        position += Padding(position, header, option, size);
        if (option == 's')
            luaL_argerror(L, 1, "option 's' has no fixed size");
        else if (option == 'c' && size == 0)
            luaL_argerror(L, 1, "option 'c0' has no fixed size");
        // Letters and digits that are not options count as nothing here, as they always have.
        if (!std::isalnum(static_cast<unsigned char>(option))) ControlOption(L, option, &format, header);
        position += size;
    }
    lua_pushinteger(L, static_cast<lua_Integer>(position));
    return 1;
}

constexpr luaL_Reg FUNCTIONS[] = {
    {"pack", Pack},
    {"unpack", Unpack},
    {"size", Size},
    {nullptr, nullptr},
};

} // namespace
} // namespace skiff::luamods

extern "C" int luaopen_struct(lua_State* L) {
    luaL_register(L, "struct", skiff::luamods::FUNCTIONS);
    return 1;
}
