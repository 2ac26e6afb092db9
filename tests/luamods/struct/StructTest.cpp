// The struct module: layouts, alignment, byte order, round trips and the errors of bad formats and data.
#include "support/luamods/LuaTestState.h"

#include <gtest/gtest.h>

namespace skiff::luamods {
namespace {

using test::LuaTestState;

// Feeds short Lua snippets to the struct module and compares the results, or the error messages,
// with expected text. The fixture loads the module into the global `struct` before each test, and
// the snippets rely on that name. The layout, unpacking and error tests are tables of Case rows, a
// snippet and its expected text, run in a loop. The round trip and truncation tests are Lua
// scripts that make their own assertions and count as passed when Run returns an empty string.
struct Case {
    const char* code;
    const char* expected;
};

class StructTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so a module that doesn't load is
    // reported once instead of through every row.
    void SetUp() override { ASSERT_EQ(lua.Run("struct = require 'struct'"), ""); }
    // gtest builds a new fixture for each test, so globals set by one test don't reach another.
    LuaTestState lua;
};

TEST_F(StructTest, RegistersItsGlobalAndReturnsTheSameTable) {
    EXPECT_EQ(lua.Eval("return rawequal(require 'struct', _G.struct), type(struct.size)"), "true, function");
}

TEST_F(StructTest, PacksTheDocumentedLayouts) {
    // Without `!` nothing is padded. With `>!4 b i4 h`, b takes offset 0, three zero bytes follow,
    // i4 takes 4 to 7 and h takes 8 to 9, ten bytes in all. The number after `!` caps the
    // alignment: under `!2` the eight-byte d starts at offset 2, under `!8` at offset 8.
    const Case cases[] = {
        {"hex(struct.pack('<i2 I4 b', 1, 0x01020304, -1))", "01 00 04 03 02 01 FF"},
        {"hex(struct.pack('>!4 b i4 h', 1, 2, 3))", "01 00 00 00 00 00 00 02 00 03"},
        {"hex(struct.pack('<!2 b d', 1, 1.0))", "01 00 00 00 00 00 00 00 F0 3F"},
        {"hex(struct.pack('s c3 c0', 'hi', 'hello', 'xyz'))", "68 69 00 68 65 6C 78 79 7A"},
        {"hex(struct.pack('i', -2))", "FE FF FF FF"},
        {"hex(struct.pack('B', 256))", "00"},
        {"hex(struct.pack('>I3', 0x010203))", "01 02 03"},
        {"hex(struct.pack('<i10', -1))", "FF FF FF FF FF FF FF FF 00 00"},
        {"hex(struct.pack('<l', 1))", "01 00 00 00 00 00 00 00"},
        {"hex(struct.pack('<I2', '258'))", "02 01"},
        {"hex(struct.pack('<I2', 3.9))", "03 00"},
        {"hex(struct.pack('>f', 1.5))", "3F C0 00 00"},
        {"hex(struct.pack('bxb', 1, 2))", "01 00 02"},
        {"hex(struct.pack('<!4 b f', 1, 0))", "01 00 00 00 00 00 00 00"},
        {"hex(struct.pack('<i2', 1, 'ignored'))", "01 00"},
        {"struct.size('>!4 b i4 h')", "10"},
        {"struct.size('<!8 b d')", "16"},
        {"struct.size('<! b d')", "16"},
        {"struct.size('b x h')", "4"},
        {"struct.size('i3 c5 z')", "8"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the streamed snippet tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(lua.Eval(std::string("return ") + c.code), c.expected) << c.code;
}

TEST_F(StructTest, UnpacksValuesAndTheNextPosition) {
    // The last result is the 1-based position after the data read. In `<B c0 i2` the 5 from B
    // becomes the length for c0 and isn't returned: hello fills positions 2 to 6, i2 fills 7 and
    // 8, and 9 comes back. Backslashes are doubled so that Lua, not C++, decodes the escapes.
    const Case cases[] = {
        {"struct.unpack('i2', '\\1\\0')", "1, 3"},
        {"struct.unpack('<h H', '\\255\\255\\255\\255')", "-1, 65535, 5"},
        {"struct.unpack('<B c0 i2', '\\5hello\\7\\0')", "hello, 7, 9"},
        {"struct.unpack('s', 'ab\\0cd')", "ab, 4"},
        {"struct.unpack('c2', 'ab\\0cd', 4)", "cd, 6"},
        {"struct.unpack('<!4 b i4', '\\1\\0\\0\\0\\2\\0\\0\\0')", "1, 2, 9"},
        // Alignment counts from the start of the string, not from the initial position.
        {"struct.unpack('<!4 i4', '\\1\\0\\0\\0\\2\\0\\0\\0', 2)", "2, 9"},
        {"struct.unpack('>i3', '\\255\\255\\254')", "-2, 4"},
        {"struct.unpack('<I8', '\\255\\255\\255\\255\\255\\255\\255\\127')", "9.2233720368548e+18, 9"},
        {"struct.unpack('x b', '\\9\\8')", "8, 3"},
        {"struct.unpack('>d', unhex('3F F8 00 00 00 00 00 00'))", "1.5, 9"},
        {"struct.unpack('', 'abc', 4)", "4"},
    };
    for (const Case& c : cases) EXPECT_EQ(lua.Eval(std::string("return ") + c.code), c.expected) << c.code;
}

TEST_F(StructTest, RoundTripsEveryKindOfValue) {
    // Value 17 is the 10 that B stores as the length of 'any length'. Unpacking uses it up, so
    // it's removed from the expected list before the comparison. Values must survive exactly: 0.5
    // fits a float without rounding, and the large integers are powers of two that a double holds.
    EXPECT_EQ(lua.Run(R"lua(
        for _, order in ipairs({'<', '>', '!', '<!8'}) do
            -- `B c0` is the length-prefixed string idiom: the length is read, then replaced by the text.
            local format = order .. 'b B h H l L T i I i1 I3 i8 f d s c4 B c0'
            local values = {-5, 250, -30000, 60000, -2^40, 2^40, 12345, -7, 7, -1, 0xabcdef, -2^52, 0.5, -1e300,
                            'zero-terminated', 'four', 10, 'any length'}
            local packed = struct.pack(format, unpack(values))
            local out = {struct.unpack(format, packed)}
            assert(out[#out] == #packed + 1, order)
            table.remove(values, 17)
            for i, v in ipairs(values) do
                assert(out[i] == v, order .. ' value ' .. i .. ': ' .. tostring(out[i]))
            end
        end
    )lua"),
              "");
}

TEST_F(StructTest, BadFormatsAndDataRaiseClearErrors) {
    // The format counts as argument 1, so in `pack('i i', 1)` the missing second number is
    // argument 3. A start position may be at most one past the end: 2 would do for 'a', while 3, 0
    // and -1 are refused.
    const Case cases[] = {
        {"struct.pack('z', 1)", "bad argument #1 to 'pack' (invalid format option 'z')"},
        {"struct.pack('=i', 1)", "bad argument #1 to 'pack' (invalid format option '=')"},
        {"struct.unpack('q', '')", "bad argument #1 to 'unpack' (invalid format option 'q')"},
        {"struct.pack('!3 i', 1)", "alignment 3 is not a power of 2"},
        {"struct.pack('!0 i', 1)", "alignment 0 is not a power of 2"},
        {"struct.pack('i33', 1)", "integral size 33 is larger than limit of 32"},
        {"struct.pack('i99999999999', 1)", "integral size overflow"},
        {"struct.pack('c6', 'hello')", "bad argument #3 to 'pack' (string too short)"},
        {"struct.pack('i i', 1)", "bad argument #3 to 'pack' (number expected, got nil)"},
        {"struct.pack('s', nil)", "bad argument #2 to 'pack' (string expected, got nil)"},
        {"struct.pack('i', {})", "bad argument #2 to 'pack' (number expected, got table)"},
        {"struct.unpack('i4', 'abc')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('<!4 b i4', '\\1\\0\\0\\0\\2')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('x', '')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('B c0', '\\9abc')", "bad argument #2 to 'unpack' (data string too short)"},
        {"struct.unpack('c0', 'abc')", "format 'c0' needs a previous size"},
        {"struct.unpack('s', 'abc')", "unfinished string in data"},
        {"struct.unpack('b', 'a', 3)", "bad argument #3 to 'unpack' (initial position out of string)"},
        {"struct.unpack('b', 'a', 0)", "bad argument #3 to 'unpack' (initial position out of string)"},
        {"struct.unpack('b', 'a', -1)", "bad argument #3 to 'unpack' (initial position out of string)"},
        {"struct.size('s')", "bad argument #1 to 'size' (option 's' has no fixed size)"},
        {"struct.size('i c0')", "bad argument #1 to 'size' (option 'c0' has no fixed size)"},
        {"struct.size('!5')", "alignment 5 is not a power of 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(lua.ErrorOf(c.code), c.expected) << c.code;
}

// The full encoding is 28 bytes, with d in the last eight, so each shorter length from 0 to 27 has
// to raise. The value before c0 is 3 although 'tail' has four bytes; unpacking takes three, and
// the alignment of d to offset 20 passes over the fourth.
TEST_F(StructTest, TruncatedDataNeverReadsPastTheString) {
    // Every prefix of a valid encoding either unpacks or raises; none reads outside the string.
    EXPECT_EQ(lua.Run(R"lua(
        local format = '<!4 b i4 s h c0 d'
        local packed = struct.pack(format, 1, 2, 'text', 3, 'tail', 4.5)
        for n = 0, #packed - 1 do
            local ok, err = pcall(struct.unpack, format, packed:sub(1, n))
            assert(not ok and (err:find('too short') or err:find('unfinished')), n .. ': ' .. tostring(err))
        end
    )lua"),
              "");
}

} // namespace
} // namespace skiff::luamods
