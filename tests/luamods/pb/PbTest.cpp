// The pb module against descriptor sets compiled by protoc (schemas/X.pb is
// `protoc --descriptor_set_out=X.pb X.proto`): wire bytes, decoding rules, defaults, options, hooks,
// introspection, and malformed input.
#include "support/ScratchFolder.h"
#include "support/luamods/LuaTestState.h"

#include <gtest/gtest.h>

#include <string>

namespace skiff::luamods {
namespace {

using test::LuaTestState;

// Holds one table row: Lua code and the exact text it must give. The fixture opens a Lua state,
// loads the person and game schemas, and runs such rows through ExpectAll for results or
// ExpectErrors for messages. Encoded bytes are compared as hex and decoded tables through show, so
// one string covers a whole message. Rows of one test share a state, and an option, hook or loaded
// type set by one stays in force for the next; tests that switch options do so last or use a
// separate state.
struct Case {
    const char* code;
    const char* expected;
};

class PbTest : public ::testing::Test {
protected:
    // The ASSERTs matter here: when a fatal failure occurs in SetUp, gtest skips the test body, so
    // no test runs against missing types.
    void SetUp() override {
        // Both names are globals on purpose, because each later snippet is a chunk of its own and
        // could not see a local.
        ASSERT_EQ(lua.Run("pb = require 'pb' schemas = '" SKIFF_SOURCE_DIR "/tests/luamods/pb/schemas/'"), "");
        // The second result is the position after the last byte read, so 191 means a file of 190
        // bytes. Compiling the schema anew can change that number.
        ASSERT_EQ(lua.Eval("return pb.loadfile(schemas .. 'person.pb')"), "true, 191");
        // The extra parentheses cut the call down to its first result, which leaves this file's
        // size out of the comparison.
        ASSERT_EQ(lua.Eval("return (pb.loadfile(schemas .. 'game.pb'))"), "true");
    }

    // Each case is an expression list, or a chunk with its own return.
    void ExpectAll(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) {
            std::string code = c->code;
            // A row without "return " gets it put in front, so 'pb.type(...)' becomes 'return
            // pb.type(...)'. The search covers the whole text: a bare expression that merely
            // contained the word inside a string would be taken for a finished chunk.
            EXPECT_EQ(lua.Eval(code.find("return ") == std::string::npos ? "return " + code : code), c->expected)
                << code;
        }
    }

    // Compares the complete message, so wording and offsets are part of what is checked, and a row
    // that raises nothing fails as well.
    void ExpectErrors(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c) EXPECT_EQ(lua.ErrorOf(c->code), c->expected) << c->code;
    }

    // Belongs to the fixture object, which gtest creates anew for each test; types, options and
    // hooks therefore end with the test that set them.
    LuaTestState lua;
};

TEST_F(PbTest, Proto2PersonRoundTrip) {
    // Kept in a global so that the rows below can both encode it and compare it with the decoded
    // copy.
    ASSERT_EQ(lua.Run(R"lua(
        person = { name = 'ilse', age = 18, contacts = { { name = 'alice', phonenumber = 12312341234 },
                                                        { name = 'bob', phonenumber = 45645674567 } } }
    )lua"),
              "");
    // A key byte is field number * 8 + wire type. So 0A is field 1 with a length, followed by 04
    // and the four letters of ilse; 10 is field 2 as a varint, and 12 is 18 in hex. Field 4 gives
    // 22, and the first contact takes 0D = 13 bytes: 7 for the name record, 1 for the key 10 and 5
    // for the phone number. Using select('#', ...) tells no result at all from a returned nil.
    const Case cases[] = {
        {"pb.tohex(pb.encode('Person', person))",
         "0A 04 69 6C 73 65 10 12 22 0D 0A 05 61 6C 69 63 65 10 F2 D5 FD EE 2D "
         "22 0C 0A 03 62 6F 62 10 C7 F0 C6 85 AA 01"},
        {"show(pb.decode('Person', pb.encode('Person', person))) == show(person)", "true"},
        {"show(pb.decode('Person', ''))", "{}"},
        {"show(pb.decode('.Person'))", "{}"},
        {"pb.field('Person', 4)", "contacts, 4, .Phone, nil, repeated"},
        {"pb.field('Person', 'age')", "age, 2, int32, nil, optional"},
        {"pb.type('Person')", ".Person, Person, message"},
        {"select('#', pb.type('Nobody')), select('#', pb.field('Person', 99))", "0, 0"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

// Covers what is left out as well as what is written. Plain fields holding zero or false vanish,
// and a map entry with an empty key and a zero value shrinks to 2A 00. The member code is still
// written as 38 00, because a oneof has to show which member is set. Keys the schema does not know
// are ignored, and pb.pack takes its values by position instead of by name.
TEST_F(PbTest, Proto3EncodesTheDocumentedBytes) {
    // 150 is 1 * 128 + 22, so its varint is 96 (22 with the high bit set), then 01. A negative
    // int32 is extended to 64 bits and takes ten bytes, while the zigzag field s turns -2 into 3.
    // The string '9007199254740993' is 2^53 + 1 and must keep its last bit: it starts with 81,
    // where a detour through a double would give 80. Fractions are cut towards zero, so -1.9
    // becomes -1, and flag = 0 encodes as true because 0 is true in Lua.
    const Case cases[] = {
        {"pb.tohex(pb.encode('game.Item', { id = 150 }))", "08 96 01"},
        {"pb.tohex(pb.encode('game.Item', { id = 0, flag = false })), pb.tohex(pb.encode('game.Item', { id = '0' }))",
         ", "},
        {"pb.tohex(pb.encode('game.Item', { id = -1 }))", "08 FF FF FF FF FF FF FF FF FF 01"},
        {"pb.tohex(pb.encode('game.Item', { name = 'sword' }))", "12 05 73 77 6F 72 64"},
        {"pb.tohex(pb.encode('game.Item', { color = 'BLUE' })), pb.tohex(pb.encode('.game.Item', { color = 2 }))",
         "18 02, 18 02"},
        {"pb.tohex(pb.encode('game.Item', { nums = {1, 2, 300} }))", "22 04 01 02 AC 02"},
        {"pb.tohex(pb.encode('game.Item', { nums = {} }))", ""},
        {"pb.tohex(pb.encode('game.Item', { attrs = { atk = 5 } }))", "2A 07 0A 03 61 74 6B 10 05"},
        {"pb.tohex(pb.encode('game.Item', { attrs = { [''] = 0 } }))", "2A 00"},
        {"pb.tohex(pb.encode('game.Item', { code = 9 })), pb.tohex(pb.encode('game.Item', { code = 0 }))",
         "38 09, 38 00"},
        {"pb.tohex(pb.encode('game.Item', { big = '#18446744073709551615' }))", "48 FF FF FF FF FF FF FF FF FF 01"},
        {"pb.tohex(pb.encode('game.Item', { big = 2^53 }))", "48 80 80 80 80 80 80 80 10"},
        // Integer strings are exact with or without '#', in hex and in decimal, past 2^53 too.
        {"pb.tohex(pb.encode('game.Item', { big = '0x3797DD96F491CEF3' })) == "
         "pb.tohex(pb.encode('game.Item', { big = '#0x3797DD96F491CEF3' })), "
         "pb.tohex(pb.encode('game.Item', { big = '0x3797DD96F491CEF3' }))",
         "true, 48 F3 9D C7 A4 EF B2 F7 CB 37"},
        {"pb.tohex(pb.encode('game.Item', { big = '9007199254740993' }))", "48 81 80 80 80 80 80 80 10"},
        {"pb.tohex(pb.encode('game.Item', { big = '0x10' })), pb.tohex(pb.encode('game.Item', { big = '#+-5' }))",
         "48 10, 48 FB FF FF FF FF FF FF FF FF 01"},
        {"pb.tohex(pb.encode('game.Item', { id = 1.9 })), pb.tohex(pb.encode('game.Item', { id = -1.9 }))",
         "08 01, 08 FF FF FF FF FF FF FF FF FF 01"},
        {"pb.tohex(pb.encode('game.Item', { s = -2 }))", "50 03"},
        {"pb.tohex(pb.encode('game.Item', { flag = 0 }))", "58 01"},
        {"pb.tohex(pb.encode('game.Item', { d = '1.5' }))", "61 00 00 00 00 00 00 F8 3F"},
        {"pb.tohex(pb.encode('game.Item', { child = {} })), pb.tohex(pb.encode('game.Item', { child = { id = 1 } }))",
         "42 00, 42 02 08 01"},
        {"pb.tohex(pb.encode('game.Item', { id = 1, unknown = 'ignored', [4] = 'also' }))", "08 01"},
        {"pb.tohex(pb.pack('game.Item', 3, 'x'))", "08 03 12 01 78"},
    };
    // Has to run before the option below is set, since options stay on in this state and the rows
    // that expect zeros to vanish would then fail.
    ExpectAll(std::begin(cases), std::end(cases));
    // With encode_default_values, proto3 zeros and empty packed arrays are written too.
    EXPECT_EQ(lua.Eval("pb.option 'encode_default_values' "
                       "return pb.tohex(pb.encode('game.Item', { id = 0, nums = {} }))"),
              "08 00 22 00");
}

TEST_F(PbTest, Proto3DecodesWithDefaultsAndOneofs) {
    // Left in a global for the rows and for the two option checks at the end. The records hold no
    // id, so a decoded id of 0 can only be a default.
    ASSERT_EQ(lua.Run(R"lua(
        records = pb.fromhex('12 05 73 77 6F 72 64  18 02  22 04 01 02 AC 02  2A 07 0A 03 61 74 6B 10 05  38 09 '
                          .. '48 FF FF FF FF FF FF FF FF FF 01  50 03')
    )lua"),
              "");
    // Passing {} as third argument decodes into that table and adds no defaults at the top level,
    // which keeps those rows down to what was on the wire; the nested child still gets its own. In
    // the row of unknown fields, A0 06 is the key 800 = 100 * 8 + 0, so field 100 as a varint. A3
    // 06 and A4 06 open and close a group of the same number, and the final 08 07 is the first
    // field the schema knows. An enum number without a name, such as 7, stays a number.
    const Case cases[] = {
        {"show(pb.decode('game.Item', records))",
         "{attrs={atk=5},big=-1,body=\"code\",code=9,color=\"BLUE\",d=0,flag=false,id=0,name=\"sword\","
         "nums={[1]=1,[2]=2,[3]=300},raw=\"\",s=-2}"},
        {"show(pb.decode('game.Item', ''))",
         "{attrs={},big=0,color=\"RED\",d=0,flag=false,id=0,name=\"\",nums={},raw=\"\",s=0}"},
        // A later oneof member does not remove the earlier one; the oneof names the last.
        {"show(pb.decode('game.Item', pb.fromhex('32 01 61 38 05'), {}))", "{body=\"code\",code=5,text=\"a\"}"},
        // Numeric repeated fields take unpacked records as well, and later scalars overwrite earlier ones.
        {"show(pb.decode('game.Item', pb.fromhex('20 07 20 08 08 01 08 02'), {}))", "{id=2,nums={[1]=7,[2]=8}}"},
        // A map entry without its value gets the value type's zero.
        {"show(pb.decode('game.Item', pb.fromhex('2A 03 0A 01 6B'), {}))", "{attrs={k=0}}"},
        {"show(pb.decode('game.Item', pb.fromhex('42 02 08 05'), {}).child)",
         "{attrs={},big=0,color=\"RED\",d=0,flag=false,id=5,name=\"\",nums={},raw=\"\",s=0}"},
        // Unknown fields of every wire type are skipped, groups included.
        {"show(pb.decode('game.Item', pb.fromhex('A0 06 01 A9 06 01 02 03 04 05 06 07 08 A2 06 01 FF "
         "AD 06 01 02 03 04 A3 06 08 01 A4 06 08 07'), {}))",
         "{id=7}"},
        {"show(pb.decode('game.Item', pb.fromhex('18 07'), {}))", "{color=7}"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
    // The same ten bytes that came back as -1 in the table above now show their unsigned value,
    // because big is an unsigned field. These checks come last, as the option also applies to
    // later decodes in this state.
    EXPECT_EQ(lua.Eval("pb.option 'int64_as_string' return pb.decode('game.Item', records).big"),
              "#18446744073709551615");
    // Replaces the string form chosen just before; the three int64 options are settings of one
    // mode, not flags that add up.
    EXPECT_EQ(lua.Eval("pb.option 'int64_as_hexstring' return pb.decode('game.Item', records).big"),
              "#0xFFFFFFFFFFFFFFFF");
}

TEST_F(PbTest, Int64Forms) {
    ASSERT_EQ(lua.Eval("return (pb.loadfile(schemas .. 'kinds.pb'))"), "true");
    // With no option set, a value beyond 32 bits still comes back as a plain Lua number.
    EXPECT_EQ(lua.Eval("return pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', { i64 = -5000000000 })).i64"),
              "-5000000000");
    // The string form is used only where it is needed: -5000000000 comes back with a '#', while 7
    // stays plain. The leading '#' is also accepted by encode, so such a value can be sent back
    // unchanged.
    EXPECT_EQ(lua.Eval("pb.option 'int64_as_string' return pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', "
                       "{ i64 = -5000000000, u64 = 7, si64 = -2147483649, i32 = -7 }))"
                       ".i64, pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', { u64 = 7 })).u64"),
              "#-5000000000, 7");
    // Signed fields are written as a sign and a magnitude, so -5000000000 gives -0x12A05F200 and
    // not its two's complement. The unsigned fx64 shows all 64 bits.
    EXPECT_EQ(lua.Eval("pb.option 'int64_as_hexstring' "
                       "local t = pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', { i64 = -5000000000, "
                       "sf64 = '#9223372036854775807', fx64 = '#18446744073709551615' })) "
                       "return t.i64, t.sf64, t.fx64"),
              "#-0x12A05F200, #0x7FFFFFFFFFFFFFFF, #0xFFFFFFFFFFFFFFFF");
    // Forced into a number, the largest unsigned value reads as -1: the 64 bits are taken as
    // signed. Code that wants the unsigned value has to use one of the string forms.
    EXPECT_EQ(
        lua.Eval(
            "pb.option 'int64_as_number' "
            "return pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', { u64 = '#18446744073709551615' })).u64"),
        "-1");
}

TEST_F(PbTest, EveryScalarTypeRoundTrips) {
    ASSERT_EQ(lua.Eval("return (pb.loadfile(schemas .. 'kinds.pb'))"), "true");
    // Lua compares tables by identity, so both sides go through show. The numbers are chosen to
    // survive a double and, for f, a 32-bit float without rounding, while u32 and si32 sit at the
    // ends of their ranges. The string by starts with a zero byte, which would expose any handling
    // that stops at one.
    EXPECT_EQ(lua.Run(R"lua(
        local value = { d = -1.25, f = 0.5, i64 = -2^40, u64 = 2^50, i32 = -123456, fx64 = 2^33, fx32 = 4000000000,
                        b = true, s = 'text', by = '\0\1\2', u32 = 4294967295, e = 'HIGH', sf32 = -7, sf64 = -2^45,
                        si32 = -2147483648, si64 = -2^52, packed = {1, -1, 300}, loose = {0, 5},
                        names = { [3] = 'three', [-1] = 'minus' }, inner = { v = 9 }, extra = 77 }
        local back = pb.decode('kinds.Scalars', pb.encode('kinds.Scalars', value))
        assert(show(back) == show(value), show(back))
    )lua"),
              "");
    // Keys above field 15 need two bytes: BA 01 is 186 = 23 * 8 + 2, the field packed as one run
    // with a length. C0 01 is 192 = 24 * 8 + 0, the field loose, which repeats its key before each
    // element. Hence {1, 2} takes five bytes in the first form and six in the second.
    const Case cases[] = {
        // Proto2 writes zero values, and an empty explicitly packed array as a zero-length record.
        {"pb.tohex(pb.encode('kinds.Scalars', { i32 = 0, b = false, packed = {} }))", "28 00 40 00 BA 01 00"},
        {"pb.tohex(pb.encode('kinds.Scalars', { packed = {1, 2}, loose = {1, 2} }))",
         "BA 01 02 01 02 C0 01 01 C0 01 02"},
        {"pb.field('kinds.Scalars', 'packed')", "packed, 23, int32, nil, packed"},
        {"pb.field('kinds.Scalars', 'level')", "level, 22, .kinds.Level, HIGH, optional"},
        {"pb.field('kinds.Scalars', 100)", "extra, 100, int32, nil, optional"},
        {"pb.type('kinds.Scalars.NamesEntry')", ".kinds.Scalars.NamesEntry, NamesEntry, map"},
        {"pb.type('kinds.Level')", ".kinds.Level, Level, enum"},
        {"pb.enum('kinds.Level', 'HIGH'), pb.enum('kinds.Level', 1), select('#', pb.enum('kinds.Level', 5))",
         "2, LOW, 0"},
        {"pb.enum('game.Color', 'BLUE'), pb.enum('game.Color', 1)", "2, GREEN"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(PbTest, DefaultOptionsShapeDecodedTables) {
    ASSERT_EQ(lua.Eval("return (pb.loadfile(schemas .. 'kinds.pb'))"), "true");
    // Options appear in the row itself, before its return. In the metatable row, rawget gives nil
    // while plain indexing gives 42, which shows that the default is looked up and not stored in
    // the message. The bytes \24\2 are decimal escapes in Lua, that is 18 02 in hex: field 3 with
    // the value 2.
    const Case cases[] = {
        // Proto2 messages start empty; explicit defaults show only when asked for.
        {"show(pb.decode('kinds.Scalars', ''))", "{}"},
        {"pb.option 'use_default_values' return show(pb.decode('kinds.Scalars', ''))",
         "{level=\"HIGH\",loose={},named=\"hello\",names={},packed={},withdefault=42}"},
        {"pb.option 'use_default_metatable' local t = pb.decode('kinds.Scalars', '') "
         "return t.withdefault, rawget(t, 'withdefault'), getmetatable(t) == pb.defaults('kinds.Scalars')",
         "42, nil, true"},
        {"pb.option 'no_default_values' return show(pb.decode('game.Item', ''))", "{}"},
        {"pb.option 'no_default_values' pb.option 'decode_default_array' return show(pb.decode('game.Item', ''))",
         "{attrs={},nums={}}"},
        {"pb.option 'decode_default_message' return show(pb.decode('game.Item', '').child)",
         "{attrs={},big=0,color=\"RED\",d=0,flag=false,id=0,name=\"\",nums={},raw=\"\",s=0}"},
        {"pb.option 'enum_as_value' return pb.decode('game.Item', '').color, pb.decode('game.Item', '\\24\\2').color",
         "0, 2"},
    };
    for (const Case& c : cases) {
        // Each row starts from default options; in a shared state, use_default_values from one row
        // would change what the next one decodes.
        LuaTestState fresh;
        ASSERT_EQ(fresh.Run("pb = require 'pb' pb.loadfile('" SKIFF_SOURCE_DIR "/tests/luamods/pb/schemas/kinds.pb') "
                            "pb.loadfile('" SKIFF_SOURCE_DIR "/tests/luamods/pb/schemas/game.pb')"),
                  "");
        std::string code = c.code;
        // The inline form of the prefix rule in ExpectAll: rows that set an option bring their own
        // return, bare expressions are given one.
        EXPECT_EQ(fresh.Eval(code.find("return") == std::string::npos ? "return " + code : code), c.expected) << code;
    }
    // The defaults table is its own __index, so it can serve as a metatable; arrays are not in it.
    EXPECT_EQ(lua.Eval("local d = pb.defaults('game.Item') return d.__index == d, d.color, d.id, d.nums, d.child"),
              "true, RED, 0, nil, nil");
    // Installed defaults and container metatables.
    EXPECT_EQ(lua.Run(R"lua(
        local old = pb.defaults('game.Item', { id = 99, __index = false })
        assert(old.color == 'RED')
        pb.defaults('*array', { kind = 'array' })
        pb.option 'use_default_metatable'
        local t = pb.decode('game.Item', '\32\1')
        assert(getmetatable(t).id == 99 and getmetatable(t.nums).kind == 'array', 'installed tables')
        pb.defaults('game.Item', nil)
        assert(pb.defaults('game.Item').id == 0)
    )lua"),
              "");
    EXPECT_EQ(lua.ErrorOf("pb.defaults('Nope')"), "bad argument #1 to 'defaults' (type not found)");
}

TEST_F(PbTest, Proto3OptionalFieldsBehaveAsOneofs) {
    ASSERT_EQ(lua.Eval("return (pb.loadfile(schemas .. 'optional3.pb'))"), "true");
    // Both fields are set to 0, yet only x reaches the wire as 08 00: its presence is tracked, so
    // zero differs from unset, while y is dropped as a default. Decoding an empty message shows
    // the reverse, with y filled in and x missing. The tracking appears as a oneof named _x with x
    // as its member, so code that walks a decoded table meets that extra key.
    const Case cases[] = {
        {"pb.tohex(pb.encode('opt.O', { x = 0, y = 0 }))", "08 00"},
        {"show(pb.decode('opt.O', ''))", "{y=0}"},
        {"show(pb.decode('opt.O', '\\8\\0'))", "{_x=\"x\",x=0,y=0}"},
        {"pb.field('opt.O', 'x')", "x, 1, int32, nil, optional, _x, 0"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(PbTest, HooksRunOnlyWhenEnabled) {
    // A hook's return value takes the place of what was decoded, as 'color:GREEN' shows, and
    // installing nil hands back the previous hook. The last assert depends on encode hooks being
    // applied to the child and not to the outermost table: there t.id is nil and the addition
    // would raise. The child's id goes from 1 to 2, which gives \66\2\8\2, that is field 8 with
    // two bytes holding field 1 = 2.
    EXPECT_EQ(lua.Run(R"lua(
        pb.hook('game.Item', function(t) t.seen = true return t end)
        assert(pb.decode('game.Item', '').seen == nil, 'hooks are off by default')
        pb.option 'enable_hooks'
        assert(pb.decode('game.Item', pb.fromhex('42 00')).child.seen)
        pb.hook('game.Color', function(v) return 'color:' .. v end)
        assert(pb.decode('game.Item', '\24\1').color == 'color:GREEN')
        local previous = pb.hook('game.Item', nil)
        assert(type(previous) == 'function' and pb.decode('game.Item', '').seen == nil)
        pb.encode_hook('game.Item', function(t) return { id = t.id + 1 } end)
        assert(pb.encode('game.Item', { id = 1 }) == '\8\1', 'encode hooks are off by default')
        pb.option 'enable_enchooks'
        assert(pb.encode('game.Item', { child = { id = 1 } }) == '\66\2\8\2')
    )lua"),
              "");
    // A hook cannot pull the types out from under the decoder that called it, nor free its state.
    EXPECT_EQ(lua.ErrorOf("pb.option 'enable_hooks' pb.hook('game.Item', function() pb.clear() end) "
                          "pb.decode('game.Item', '')"),
              "types cannot be loaded or cleared while a message is being encoded or decoded");
    // Relies on enable_hooks, still on from the snippets above. The hook swaps in a new state and
    // forces a collection while the decoder is using the old one. The type Person is then gone for
    // the hook, but the message being decoded must still come out whole, with its default id of 0.
    EXPECT_EQ(lua.Eval("pb.hook('game.Item', function(t) pb.state(nil) collectgarbage() t.after = pb.type('Person') "
                       "return t end) local t = pb.decode('game.Item', '') return t.after, t.id"),
              "nil, 0");
}

// The state calls work as a swap: pb.state(x) installs x and returns the one it replaced, nil asks
// for a new empty state, and a call without arguments only reads the current one. The caller has
// to keep the returned handle to be able to switch back.
TEST_F(PbTest, LoadingMergesAndClears) {
    // The expected position is #bytes + 1, and so 1 for an empty string, which loads successfully.
    // Clearing a single field leaves its type usable: age is then an unknown key and encodes to
    // nothing. Clearing the type itself makes encode raise. The order matters, since each clear
    // removes something the earlier asserts still needed.
    EXPECT_EQ(lua.Run(R"lua(
        local bytes = assert(io.open(schemas .. 'game.pb', 'rb')):read('*a')
        -- Loading the same set again changes nothing.
        local ok, pos = pb.load(bytes)
        assert(ok and pos == #bytes + 1)
        assert(pb.encode('game.Item', { id = 1 }) == '\8\1')
        local count = 0
        for name, basename, kind in pb.types() do count = count + 1 end
        assert(count == 5, count)  -- Phone, Person, game.Color, game.Item, game.Item.AttrsEntry
        local names = {}
        for name, number in pb.fields('Person') do names[#names + 1] = name .. number end
        assert(table.concat(names, ',') == 'name1,age2,address3,contacts4', table.concat(names, ','))
        pb.clear('Person', 'age')
        assert(pb.field('Person', 'age') == nil and pb.encode('Person', { age = 5 }) == '')
        pb.clear('game.Item')
        assert(pb.type('game.Item') == nil and not pcall(pb.encode, 'game.Item', {}))
        pb.clear()
        assert(pb.type('Person') == nil)
        assert(pb.load('') == true and select(2, pb.load('')) == 1)
    )lua"),
              "");
    // A second state holds its own types; swapping back restores the first.
    EXPECT_EQ(lua.Run(R"lua(
        pb.loadfile(schemas .. 'person.pb')
        local first = pb.state(nil)
        assert(pb.type('Person') == nil)
        pb.loadfile(schemas .. 'game.pb')
        local second = pb.state(first)
        assert(pb.type('Person') ~= nil and pb.state() == first)
        pb.state(second)
        assert(pb.type('Person') == nil and pb.type('game.Item') ~= nil)
    )lua"),
              "");
    // A missing file is reported by return values in the manner of Lua's io library, not by an
    // error.
    EXPECT_EQ(lua.Eval("local ok, message, code = pb.loadfile('/nonexistent/x.pb') return ok, message, code"),
              "nil, /nonexistent/x.pb: No such file or directory, 2");
}

// After the table, a valid message is cut at each length and must either decode or fail with an
// offset. The nested message is built from the inside out: each of 200 passes wraps the bytes so
// far as field 8, so the length soon needs more than one byte. That is the task of varint: 300
// gives 300 % 128 + 128 = 172, then 2. A failed load must add no types, hence the check that
// kinds.Scalars is still unknown.
TEST_F(PbTest, MalformedInputRaisesClearErrors) {
    // Offsets count from 1 and point at the value, or at the key when its wire type is invalid.
    // Lua's escapes are decimal: \18 is hex 12, field 2 with a length, so in \18\5ab the five
    // promised bytes would start at offset 3 but only two follow. \13 is 1 * 8 + 5, a fixed32
    // where id wants a varint. The length FF FF FF FF 0F is 2^32 - 1, which reads as -1 in 32
    // bits. The self-containing table would recurse forever without the limit of 100 levels.
    const Case cases[] = {
        {"pb.decode('game.Item', '\\8')", "invalid varint value at offset 2"},
        {"pb.decode('game.Item', '\\18\\5ab')", "unfinished bytes (len 5 at offset 3)"},
        {"pb.decode('game.Item', '\\13\\0\\0\\0\\0')",
         "type mismatch for field 'id' at offset 2, varint expected for type int32, got 32bit"},
        {"pb.decode('game.Item', '\\37\\0\\0\\0\\0')",
         "type mismatch for packed repeated field 'nums' at offset 2, varint expected for type int32, got 32bit"},
        {"pb.decode('game.Item', '\\97\\0\\0')", "invalid fixed64 value at offset 2"},
        {"pb.decode('game.Item', '\\18\\255\\255\\255\\255\\255\\255\\255\\255\\255\\255')",
         "invalid bytes length: 0 (at offset 2)"},
        {"pb.decode('game.Item', '\\18\\255\\255\\255\\255\\15')", "invalid bytes length: -1 (at offset 2)"},
        {"pb.decode('game.Item', pb.fromhex('A3 06 08 01'))", "unfinished group at offset 3"},
        // A truncated unknown field (number 15) that is being skipped says what a known field would.
        {"pb.decode('game.Item', '\\125\\0\\0')", "invalid fixed32 value at offset 2"},
        {"pb.decode('game.Item', '\\121\\0\\0')", "invalid fixed64 value at offset 2"},
        {"pb.decode('game.Item', '\\120\\128')", "invalid varint value at offset 2"},
        {"pb.decode('game.Item', '\\15')", "invalid wire type 7 at offset 1"},
        {"pb.decode('game.Item', '\\151\\3')", "invalid wire type 7 at offset 1"},
        {"pb.decode('game.Item', string.rep('\\66\\127', 1))", "unfinished bytes (len 127 at offset 3)"},
        {"pb.encode('game.Item', {id = 'abc'})",
         "bad argument #2 to 'encode' (number/'#number' expected for field 'id', got string)"},
        {"pb.encode('game.Item', {name = 5})",
         "bad argument #2 to 'encode' (string expected for field 'name', got number)"},
        {"pb.encode('game.Item', {color = 'PURPLE'})",
         "bad argument #2 to 'encode' (can not encode unknown enum 'PURPLE' at field 'color')"},
        {"pb.encode('game.Item', {color = true})",
         "bad argument #2 to 'encode' (number/string expected at enum field 'color', got boolean)"},
        {"pb.encode('game.Item', {child = 5})",
         "bad argument #2 to 'encode' (table expected at field 'child', got number)"},
        {"pb.encode('game.Item', {nums = 5})",
         "bad argument #2 to 'encode' (table expected at field 'nums', got number)"},
        {"pb.encode('game.Item', {d = {}})",
         "bad argument #2 to 'encode' (number/'#number' expected for field 'd', got table)"},
        {"pb.encode('game.Item', {id = 2^64})", "number has no integer representation"},
        {"pb.encode('game.Item')", "bad argument #2 to 'encode' (table expected, got no value)"},
        {"pb.encode('Missing', {})", "bad argument #1 to 'encode' (type 'Missing' does not exists)"},
        {"pb.decode('Missing', '')", "bad argument #1 to 'decode' (type 'Missing' does not exists)"},
        {"pb.option 'bogus'", "bad argument #1 to 'option' (invalid option 'bogus')"},
        {"local t = {} t.child = t pb.encode('game.Item', t)", "message nested too deep (more than 100 levels)"},
        {"pb.decode('game.Item', string.rep('\\66\\2', 150))", "unfinished bytes (len 2 at offset 5)"},
    };
    // The last row does not reach the depth limit: the outer length of 2 covers only the next key
    // and length, so the child promises two bytes at offset 5 that its slice lacks.
    ExpectErrors(std::begin(cases), std::end(cases));
    // Every truncation of a valid message fails cleanly, and so does a deeply nested one.
    EXPECT_EQ(lua.Run(R"lua(
        local bytes = pb.encode('game.Item', { id = 150, name = 'sword', nums = {1, 300}, attrs = { a = 1 },
                                               child = { d = 1.5, big = 2^40 }, raw = 'xyz' })
        -- Cuts at a field boundary are whole messages; every other cut fails with an offset.
        local failures = 0
        for n = 1, #bytes - 1 do
            local ok, err = pcall(pb.decode, 'game.Item', bytes:sub(1, n))
            assert(ok or (type(err) == 'string' and err:find('at offset %d+')), n .. ': ' .. tostring(err))
            failures = failures + (ok and 0 or 1)
        end
        assert(failures > #bytes / 2, failures)
        local function varint(n)
            local s = ''
            repeat
                local b = n % 128
                n = math.floor(n / 128)
                s = s .. string.char(n > 0 and b + 128 or b)
            until n == 0
            return s
        end
        local nested = ''
        for i = 1, 200 do nested = '\66' .. varint(#nested) .. nested end
        local ok, err = pcall(pb.decode, 'game.Item', nested)
        assert(not ok and err:find('too deep'), tostring(err))
    )lua"),
              "");
    // A truncated nested descriptor fails to load and leaves the database as it was.
    EXPECT_EQ(lua.Run(R"lua(
        local bytes = assert(io.open(schemas .. 'kinds.pb', 'rb')):read('*a')
        local ok, pos = pb.load(bytes:sub(1, 300))
        assert(ok == false and type(pos) == 'number', tostring(pos))
        assert(pb.type('kinds.Scalars') == nil)
        -- A key cut off in its varint just ends the set.
        assert(pb.load('\128') == true)
    )lua"),
              "");
}

TEST_F(PbTest, BuffersSlicesConversionsAndFiles) {
    // In a format, v is a varint, s a string with its length, c raw bytes, and parentheses put a
    // length before what they enclose: 96 01 02 68 69 makes 05. Reading goes the other way: enter
    // takes that length and narrows the slice to it, so @ reports 6, counted from the start of
    // those five bytes, and leave returns to the outer slice. In 'v*v' the star jumps to the
    // position given as argument, here byte 3. Raw i spends ten bytes on -1, zigzag j just one.
    const Case cases[] = {
        {"pb.tohex(require('pb.buffer').new():pack('v(vs)', 1, 150, 'hi'):result())", "01 05 96 01 02 68 69"},
        {"pb.tohex(require('pb.buffer').pack('dqfFbij', 1, 2, 0.5, 1.5, true, -1, -1))",
         "01 00 00 00 02 00 00 00 00 00 00 00 00 00 00 3F 00 00 00 00 00 00 F8 3F 01 FF FF FF FF FF FF FF FF FF 01 01"},
        {"local b = require('pb.buffer')('ab') b:pack('c', 'cd') return #b, b:tohex(2, 3), "
         "tostring(b):match('^pb.Buffer')",
         "4, 62 63, pb.Buffer"},
        {"local b = require('pb.buffer').new() pb.encode('game.Item', { id = 1 }, b) return b:result()", "\x08\x01"},
        {"local s = require('pb.slice').new(pb.fromhex('01 05 96 01 02 68 69')) "
         "local a = s:unpack('v') s:enter() local b, c, at = s:unpack('vs@') s:leave() return a, b, c, at, #s",
         "1, 150, hi, 6, 0"},
        {"require('pb.slice').unpack(pb.fromhex('96 01 02'), 'v*v', 3)", "150, 2"},
        {"local s = require('pb.slice')('abcdef') s:enter(2, 4) return s:result(), s:level(), s:unpack('c', 2), #s",
         "bcd, 2, bc, 1"},
        {"local c = require 'pb.conv' return c.encode_sint32(-2), c.decode_sint32(3), c.encode_uint32(-1), "
         "c.decode_int32(4294967295), c.decode_float(c.encode_float(0.5)), c.decode_double(c.encode_double(-2.25))",
         "3, -2, 4294967295, -1, 0.5, -2.25"},
        {"pb.tohex('\\10\\4i'), pb.fromhex('0a:04 6 9'), pb.result('abcdef', 2, -2)", "0A 04 69, \n\x04i, bcde"},
        {"pb.typefmt('int32'), pb.typefmt('U')", "i, uint64"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
    // A format can fail for its data or for itself: 'd' needs four bytes and finds two, while 'z'
    // is no known letter and '(v' never closes its group.
    const Case errors[] = {
        {"require('pb.slice').new('\\128'):unpack('v')", "invalid varint value at offset 1"},
        {"require('pb.slice').new('\\5ab'):unpack('s')", "unfinished bytes (len 5 at offset 2)"},
        {"require('pb.slice').new('\\5ab'):enter()", "unfinished bytes (len 5 at offset 2)"},
        {"require('pb.slice').new('ab'):unpack('d')", "invalid fixed32 value at offset 1"},
        {"require('pb.buffer').pack('z', 1)", "invalid formater: 'z'"},
        {"require('pb.buffer').pack('(v', 1)", "unmatching '(' in format"},
    };
    ExpectErrors(std::begin(errors), std::end(errors));
    // pb.io writes and reads whole binary files.
    skiff::test::ScratchFolder scratch;
    std::string path = (scratch / "pb_io_test.bin").string();
    // A length of 3 shows that dump joins its arguments and that the zero byte survives both ways.
    // The select(2, ...) drops the leading nil of the failed read and keeps its message and error
    // code.
    EXPECT_EQ(
        lua.Eval("local io = require 'pb.io' local path = '" + path +
                 "' assert(io.dump(path, 'a\\0', 'b')) return #io.read(path), select(2, io.read('/nonexistent'))"),
        "3, /nonexistent: No such file or directory, 2");
}

} // namespace
} // namespace skiff::luamods
