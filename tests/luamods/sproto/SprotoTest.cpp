// The sproto core: schema loading and checking, the wire bytes of encode, decode back, 0-pack, protocols,
// shared slots, and malformed input.
#include "SprotoSchemaBuilder.h"
#include "support/luamods/LuaTestState.h"

#include <gtest/gtest.h>

namespace skiff::luamods {
namespace {

using test::LuaTestState;

// One row of a table-driven check. Depending on the loop that reads it, `code` is an expression
// placed after `return` or a whole chunk that must raise, so rows can't be moved freely between
// tables; `expected` is compared as the complete text.
struct Case {
    const char* code;
    const char* expected;
};

// Gives each test a loaded schema and the globals `core`, `sp`, `Person` and `Data`. The two type
// handles belong to `sp` and become invalid once it is deleted, so a test that needs to delete a
// schema must build its own.
class SprotoTest : public ::testing::Test {
protected:
    // The builder chunk has to run first, because the second chunk calls `schema`. The names in
    // that chunk are deliberately global: each later Run or Eval is a separate chunk and could not
    // see locals. A refused schema returns no values, which makes Lua's assert raise, so the
    // failure shows up here as non-empty error text and the test body is skipped.
    void SetUp() override {
        ASSERT_EQ(lua.Run(test::SPROTO_SCHEMA_BUILDER), "");
        ASSERT_EQ(lua.Run(R"lua(
            core = require 'sproto.core'
            sp = assert(core.newproto(schema{ types = {
                Person = { {'name', 0, 'string'}, {'age', 1, 'integer'}, {'marital', 2, 'boolean'},
                           {'children', 3, '*Person'} },
                Data = { {'numbers', 0, '*integer'}, {'bools', 1, '*boolean'}, {'number', 2, 'integer'},
                         {'bignumber', 3, 'integer'}, {'double', 4, 'double'}, {'doubles', 5, '*double'},
                         {'fpn', 6, 'integer(2)'} },
            }}))
            Person = core.querytype(sp, 'Person')
            Data = core.querytype(sp, 'Data')
        )lua"),
                  "");
    }
    // Expects `sp` to be still alive and deletable after each test. This also checks the tests in
    // which encode or decode raised an error: a schema left marked as in use would make this
    // deletion fail.
    void TearDown() override { EXPECT_EQ(lua.Run("core.deleteproto(sp)"), ""); }

    // Checks the rows in [begin, end). Since `return ` is put before the code, a row must be an
    // expression list and can't start with a statement such as `local`; several results are
    // compared as one text joined by ", ". A failing row is reported with its code and the
    // remaining rows still run.
    void ExpectAll(const Case* begin, const Case* end) {
        for (const Case* c = begin; c != end; ++c)
            EXPECT_EQ(lua.Eval(std::string("return ") + c->code), c->expected) << c->code;
    }

    // The test framework creates a new fixture object for each test, so globals set by one test's
    // chunks don't reach the next.
    LuaTestState lua;
};

TEST_F(SprotoTest, SchemaBuilderMatchesTheParserLayout) {
    // The lengths nest from the outside in: 0x26 = 38 bytes of type list, 0x22 = 34 for type A,
    // 0x13 = 19 for its field list and 0x0F = 15 for the one field. Those 15 bytes are the count
    // 4, four slots (0, 2, 1, 2), and the name 'x' with its 4-byte length.
    EXPECT_EQ(lua.Eval("return hex(schema{ types = { A = { {'x', 0, 'integer'} } } })"),
              "01 00 00 00 26 00 00 00 22 00 00 00 02 00 00 00 00 00 01 00 00 00 41 13 00 00 00 0F 00 00 00 "
              "04 00 00 00 02 00 01 00 02 00 01 00 00 00 78");
    // A type without fields has a single slot, its name, instead of a second slot pointing to an
    // empty list: 4 bytes of header plus 5 for the name make the 9 in the inner length.
    EXPECT_EQ(lua.Eval("return hex(schema{ types = { E = {} } })"),
              "01 00 00 00 0D 00 00 00 09 00 00 00 01 00 00 00 01 00 00 00 45");
}

TEST_F(SprotoTest, EncodesTheDocumentedWireBytes) {
    // A message is a 16-bit slot count, the slots, then the data items. Small integers sit in the
    // slot as (v + 1) * 2, so age 13 is 0x1C and false is 2. An odd slot n skips (n + 1) / 2 tags:
    // 0x0B skips six to reach `fpn`, where 1.82 is stored as 182, giving 0x016E. The largest
    // inline integer is 0x7FFE; 0x7FFF and negative numbers become 4- or 8-byte items. Integer
    // arrays start with an element size, and one element too big for 4 bytes widens the whole
    // array to 8, including elements already written.
    const Case cases[] = {
        {"hex(core.encode(Person, { name = 'Alice', age = 13, marital = false }))",
         "03 00 00 00 1C 00 02 00 05 00 00 00 41 6C 69 63 65"},
        {"hex(core.pack(core.encode(Person, { name = 'Alice', age = 13, marital = false })))",
         "51 03 1C 02 F1 05 41 6C 69 63 01 65"},
        {"hex(core.encode(Person, { name = 'Bob', age = 40, children = { { name = 'Alice', age = 13 }, "
         "{ name = 'Carol', age = 5 } } }))",
         "04 00 00 00 52 00 01 00 00 00 03 00 00 00 42 6F 62 26 00 00 00 "
         "0F 00 00 00 02 00 00 00 1C 00 05 00 00 00 41 6C 69 63 65 "
         "0F 00 00 00 02 00 00 00 0C 00 05 00 00 00 43 61 72 6F 6C"},
        {"hex(core.encode(Data, { numbers = {1, 2, 3, 4, 5} }))",
         "01 00 00 00 15 00 00 00 04 01 00 00 00 02 00 00 00 03 00 00 00 04 00 00 00 05 00 00 00"},
        {"hex(core.pack(core.encode(Data, { numbers = {1, 2, 3, 4, 5} })))", "11 01 15 23 04 01 02 22 03 04 02 05"},
        {"hex(core.encode(Data, { numbers = {4294967297, 4294967298, 4294967299} }))",
         "01 00 00 00 19 00 00 00 08 01 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 00 00 00 01 00 00 00"},
        {"hex(core.encode(Data, { numbers = {1, -1, 4294967296} }))",
         "01 00 00 00 19 00 00 00 08 01 00 00 00 00 00 00 00 FF FF FF FF FF FF FF FF 00 00 00 00 01 00 00 00"},
        {"hex(core.encode(Data, { bools = {false, true, false} }))", "02 00 01 00 00 00 03 00 00 00 00 01 00"},
        {"hex(core.pack(core.encode(Data, { bools = {false, true, false} })))", "45 02 01 03 08 01"},
        {"hex(core.encode(Data, { number = 100000, bignumber = -10000000000 }))",
         "03 00 03 00 00 00 00 00 04 00 00 00 A0 86 01 00 08 00 00 00 00 1C F4 AB FD FF FF FF"},
        {"hex(core.encode(Data, { number = -1 }))", "02 00 03 00 00 00 04 00 00 00 FF FF FF FF"},
        {"hex(core.encode(Data, { number = 0x7FFE, bignumber = 0x7FFF }))",
         "03 00 03 00 FE FF 00 00 04 00 00 00 FF 7F 00 00"},
        {"hex(core.encode(Data, { double = 0.01171875, doubles = {0.01171875, 23, 4} }))",
         "03 00 07 00 00 00 00 00 08 00 00 00 00 00 00 00 00 00 88 3F 19 00 00 00 08 "
         "00 00 00 00 00 00 88 3F 00 00 00 00 00 00 37 40 00 00 00 00 00 00 10 40"},
        {"hex(core.encode(Data, { fpn = 1.82 }))", "02 00 0B 00 6E 01"},
        {"hex(core.encode(Data, { numbers = {}, bools = {}, doubles = {} }))",
         "04 00 00 00 00 00 05 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"},
        {"hex(core.encode(Person, {}))", "00 00"},
        // Numeric strings are integers; fractions truncate toward zero.
        {"hex(core.encode(Person, { age = '12' })), hex(core.encode(Data, { number = -1.7 }))",
         "02 00 01 00 1A 00, 02 00 03 00 00 00 04 00 00 00 FF FF FF FF"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(SprotoTest, DecodesBackWhatItEncodes) {
    // Fields missing from the message stay missing from the result, but an empty array comes back
    // as an empty table, so the two remain distinct. The -2^53 element is compared in its printed,
    // shortened form, so that row doesn't prove its last digits. The consumed size 15 is 2 for the
    // count, 4 for two slots, 4 for the name's length and 5 for 'Alice'.
    const Case cases[] = {
        {"show(core.decode(Person, core.encode(Person, { name = 'Bob', age = 40, children = { { name = 'Alice', "
         "age = 13, marital = true }, { name = 'Carol', age = 5 } } })))",
         "{age=40,children={[1]={age=13,marital=true,name=\"Alice\"},[2]={age=5,name=\"Carol\"}},name=\"Bob\"}"},
        {"show(core.decode(Data, core.encode(Data, { numbers = {1, -1, 4294967296, -2^53}, bools = {true, false}, "
         "number = 100000, bignumber = -10000000000, double = -0.5, doubles = {1.5, 23}, fpn = 1.82 })))",
         "{bignumber=-10000000000,bools={[1]=true,[2]=false},double=-0.5,doubles={[1]=1.5,[2]=23},fpn=1.82,"
         "number=100000,numbers={[1]=1,[2]=-1,[3]=4294967296,[4]=-9.007199254741e+15}}"},
        {"show(core.decode(Data, core.encode(Data, { numbers = {}, bools = {}, doubles = {} })))",
         "{bools={},doubles={},numbers={}}"},
        // The count of bytes consumed is exact, and bytes after the message are ignored.
        {"select(2, core.decode(Person, core.encode(Person, { name = 'Alice', age = 13 }) .. 'trailing'))", "15"},
        {"select(2, core.decode(Person, '\\0\\0'))", "2"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(SprotoTest, DecodesIntoAGivenTableAndFromAPointer) {
    // Decoding into a given table returns that same table and leaves its unrelated keys alone, so
    // a caller that reuses a table must clear stale fields itself. `encoded` is set as a global to
    // let the C++ code below fetch the bytes.
    EXPECT_EQ(lua.Run(R"lua(
        local bytes = core.encode(Person, { name = 'Alice', age = 13 })
        local target = { kept = 1 }
        local result, size = core.decode(Person, bytes, target)
        assert(result == target and target.kept == 1 and target.name == 'Alice' and size == #bytes)
        encoded = bytes
    )lua"),
              "");
    // A (light)userdata plus a size reads the bytes behind the pointer.
    lua_getglobal(lua.L, "encoded");
    // The length is passed explicitly because the encoded bytes contain zeros, at which a plain C
    // string would stop. The copy is needed too: Lua's own pointer is only good while the string
    // is reachable, and the value is popped next.
    std::string bytes(lua_tostring(lua.L, -1), lua_objlen(lua.L, -1));
    lua_pop(lua.L, 1);
    // Lua stores just the address and keeps nothing alive, so `bytes` must neither change nor go
    // out of scope while `pointer` is in use. In the check below, size 4 fails because the count
    // of 2 slots already calls for 6 bytes.
    lua_pushlightuserdata(lua.L, bytes.data());
    lua_setglobal(lua.L, "pointer");
    EXPECT_EQ(
        lua.Eval(
            "return show(core.decode(Person, pointer, #encoded)), select(2, pcall(core.decode, Person, pointer, 4))"),
        "{age=13,name=\"Alice\"}, decode error");
    // A number is refused here, although Lua's own string functions would turn it into a string.
    EXPECT_EQ(lua.ErrorOf("core.decode(Person, 5)"), "bad argument #2 to 'decode' (Need a string or userdata)");
}

TEST_F(SprotoTest, MapsMainIndexesDecimalsAndDefaults) {
    // The two arrays of K differ in how the key travels. `m` is a map, written as key to value,
    // with K's lowest tag as key and the other field as value. `l` holds complete K structs and is
    // indexed by their field `k`.
    ASSERT_EQ(lua.Run(R"lua(
        maps = assert(core.newproto(schema{ types = {
            K = { {'k', 0, 'integer'}, {'v', 1, 'string'} },
            M = { {'m', 0, '*K()'}, {'l', 1, '*K(k)'}, {'d', 2, 'integer(3)'}, {'b', 3, 'binary'},
                  {'f', 4, 'double'}, {'o', 5, 'K'} },
        }}))
        M = core.querytype(maps, 'M')
    )lua"),
              "");
    // In `m`, the table key 7 is written into K's first field as (7 + 1) * 2 = 0x10; in `l` the
    // written 5 comes from the element's own `k`. The decimal 1.2345 with three places is rounded
    // to 1235, stored as 0x09A8, and reads back as 1.235. The encoder accepts an element of `l`
    // without its key, so that error appears only when decoding.
    const Case cases[] = {
        {"hex(core.encode(M, { m = {[7] = 'seven'}, l = {[5] = {k = 5, v = 'five'}}, d = 1.2345, o = {k = 1} }))",
         "05 00 00 00 00 00 A8 09 03 00 00 00 13 00 00 00 0F 00 00 00 02 00 10 00 00 00 05 00 00 00 73 65 76 65 "
         "6E 12 00 00 00 0E 00 00 00 02 00 0C 00 00 00 04 00 00 00 66 69 76 65 04 00 00 00 01 00 04 00"},
        {"show({core.decode(M, core.encode(M, { m = {[7] = 'seven'}, l = {[5] = {k = 5, v = 'five'}}, d = 1.2345, "
         "o = {k = 1} }))})",
         "{[1]={d=1.235,l={[5]={k=5,v=\"five\"}},m={[7]=\"seven\"},o={k=1}},[2]=65}"},
        {"show(core.default(M))", "{b=\"\",d=0,f=0,l={__array=\"K\"},m={__array=\"K\"},o={__type=\"K\"}}"},
        {"show(core.default(Data))",
         "{bignumber=0,bools={__array=false},double=0,doubles={__array=0},fpn=0,number=0,numbers={__array=0}}"},
        // A userdata with __pairs is walked like a table.
        {"core.encode(M, { l = (function() local u = newproxy(true) getmetatable(u).__pairs = function() "
         "return next, { [5] = { k = 5, v = 'five' } }, nil end return u end)() }) == "
         "core.encode(M, { l = { [5] = { k = 5, v = 'five' } } })",
         "true"},
        // A main-indexed element without its key cannot be placed.
        {"select(2, pcall(core.decode, M, core.encode(M, { l = { {v = 'no key'} } })))",
         "Can't find main index (tag=0) in [l]"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
    // `maps` is separate from `sp`, so TearDown doesn't cover it, and this must come after the
    // rows that use `M`.
    EXPECT_EQ(lua.Run("core.deleteproto(maps)"), "");
}

TEST_F(SprotoTest, ProtocolsAndTheRpcConvention) {
    // The first schema covers the combinations of request and response, including an explicit nil
    // response with and without a request. The second has a `package` type that serves as the
    // header sent in front of each body.
    ASSERT_EQ(lua.Run(R"lua(
        protocols = assert(core.newproto(schema{
            types = { Q = { {'a', 0, 'integer'} } },
            protocols = { {'ping', 1}, {'foo', 2, request = 'Q'}, {'bar', 3, request = 'Q', response = 'Q'},
                          {'baz', 4, response = 'nil'}, {'qux', 5, request = 'Q', response = 'nil'} },
        }))
        Q = core.querytype(protocols, 'Q')
        rpc = assert(core.newproto(schema{
            types = { package = { {'type', 0, 'integer'}, {'session', 1, 'integer'}, {'ud', 2, 'string'} },
                      Q = { {'a', 0, 'integer'} } },
            protocols = { {'foo', 1, request = 'Q', response = 'Q'} },
        }))
        RpcQ = core.querytype(rpc, 'Q')
        header = core.querytype(rpc, 'package')
    )lua"),
              "");
    // A known protocol returns three values even when some are nil, while an unknown one returns
    // none, hence the checks with select('#'). Extra parentheses cut a call down to its first
    // value. In the packed rows type 1, session 42 and a = 7 become the slots 4, 0x56 and 0x10;
    // header and body make 10 bytes, which packing pads with zeros to 16.
    const Case cases[] = {
        {"select('#', core.protocol(protocols, 'ping')), core.protocol(protocols, 'ping')", "3, 1, nil, nil"},
        {"core.protocol(protocols, 3) == 'bar', select(2, core.protocol(protocols, 3)) == Q, "
         "select(3, core.protocol(protocols, 3)) == Q",
         "true, true, true"},
        {"(core.protocol(protocols, 'foo')), select(2, core.protocol(protocols, 'foo')) == Q, "
         "select(3, core.protocol(protocols, 'foo'))",
         "2, true, nil"},
        // `response nil` gives the NULL handle, which encodes nothing and decodes to nothing.
        {"(core.protocol(protocols, 'baz')), select(2, core.protocol(protocols, 'baz')), "
         "core.encode(select(3, core.protocol(protocols, 'baz')), nil) == ''",
         "4, nil, true"},
        {"select('#', core.decode(select(3, core.protocol(protocols, 'qux')), ''))", "0"},
        {"select('#', core.protocol(protocols, 'missing')), select('#', core.protocol(protocols, 99))", "0, 0"},
        {"hex(core.unpack(core.pack(core.encode(header, {type = 1, session = 42}) .. core.encode(RpcQ, {a = 7}))))",
         "02 00 04 00 56 00 01 00 10 00 00 00 00 00 00 00"},
        {"hex(core.pack(core.encode(header, {type = 1, session = 42}) .. core.encode(RpcQ, {a = 7})))",
         "55 02 04 56 01 01 10"},
        {"hex(core.pack(core.encode(header, {session = 42}) .. core.encode(RpcQ, {a = 8})))", "55 02 01 56 01 01 12"},
    };
    // These rows must run before the chunk below, which deletes both schemas at its end. There the
    // header takes 6 of the 16 unpacked bytes, so the body starts at `size + 1`, and the padding
    // after the body is ignored.
    ExpectAll(std::begin(cases), std::end(cases));
    // The dispatcher's way: decode the header into a reused table, then the body after its size.
    EXPECT_EQ(lua.Run(R"lua(
        local blob = core.unpack(core.pack(core.encode(header, {type = 1, session = 42}) .. core.encode(RpcQ, {a = 7})))
        local reused = {}
        local h, size = core.decode(header, blob, reused)
        assert(h == reused and h.type == 1 and h.session == 42 and size == 6)
        local name, request = core.protocol(rpc, h.type)
        assert(name == 'foo' and core.decode(request, blob:sub(size + 1)).a == 7)
        core.deleteproto(rpc)
        core.deleteproto(protocols)
    )lua"),
              "");
    // Uses `sp` because the other two schemas are deleted by now.
    EXPECT_EQ(lua.ErrorOf("core.protocol(sp, {})"), "bad argument #2 to 'protocol' (Should be number or string)");
}

TEST_F(SprotoTest, ZeroPackMatchesTheReferenceEncoder) {
    // Input is packed in words of 8 bytes, the last one padded with zeros. A mask byte has bit i
    // set if byte i is nonzero, and just those bytes follow: 08 00 00 00 03 00 02 00 has bits 0, 4
    // and 6, so 51 08 03 02. A mask of FF starts a run: next comes the number of words minus one,
    // then the raw words, so 30 bytes give FF 03 and 32 bytes. A word with seven nonzero bytes can
    // join an open run. For 257 words, 2 + 2048 bytes are followed by 2 + 8, giving 2060.
    const Case cases[] = {
        {"hex(core.pack(unhex('08 00 00 00 03 00 02 00 19 00 00 00 AA 01 00 00')))", "51 08 03 02 31 19 AA 01"},
        {"hex(core.pack(string.rep('\\138', 30)))",
         "FF 03 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 8A 00 00"},
        {"hex(core.unpack(core.pack(string.rep('\\138', 30)))) == hex(string.rep('\\138', 30) .. '\\0\\0')", "true"},
        {"hex(core.pack('\\1\\2\\3'))", "07 01 02 03"},
        {"hex(core.pack(string.rep('\\0', 8)))", "00"},
        {"hex(core.pack(''))", ""},
        {"hex(core.pack(unhex('01 01 01 01 01 01 00 00')))", "3F 01 01 01 01 01 01"},
        {"hex(core.pack(string.rep('\\1', 15) .. string.rep('\\0', 8) .. '\\1'))",
         "FF 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 00 80 01"},
        // A run holds at most 256 words; the next word starts afresh.
        {"hex(core.pack(string.rep('\\1', 257 * 8)):sub(1, 2)), hex(core.pack(string.rep('\\1', 257 * 8)):sub(2051, "
         "2052)), "
         "#core.pack(string.rep('\\1', 257 * 8))",
         "FF FF, FF 00, 2060"},
        {"#core.unpack(core.pack(string.rep('\\1', 257 * 8)))", "2056"},
    };
    ExpectAll(std::begin(cases), std::end(cases));
}

TEST_F(SprotoTest, SharedSlotsAndDeletedSchemas) {
    // The slot holds the same schema object, not a copy, so deleting the schema has to empty the
    // slot; otherwise a later loadproto would hand out a dead handle.
    EXPECT_EQ(lua.Run(R"lua(
        local other = assert(core.newproto(schema{ types = { A = { {'x', 0, 'integer'} } } }))
        core.saveproto(other, 3)
        assert(core.loadproto(3) == other)
        core.deleteproto(other)
        -- Deleting a schema clears the slots that held it and invalidates its handles.
        assert(not pcall(core.loadproto, 3))
    )lua"),
              "");
    // Index 16 and -1 are out of range, while 9 is a valid slot that is merely empty, which is why
    // its message differs. The last row keeps a type handle past its schema's deletion and expects
    // an argument error when it is used.
    const Case errors[] = {
        {"core.saveproto(sp, 16)", "Invalid global slot index 16"},
        {"core.loadproto(-1)", "Invalid global slot index -1"},
        {"core.loadproto(9)", "nil sproto at index 9"},
        {"core.querytype(5, 'Person')", "bad argument #1 to 'querytype' (Need a sproto object)"},
        {"core.deleteproto('x')", "bad argument #1 to 'deleteproto' (Need a sproto object)"},
        {"core.default(newproxy())", "bad argument #1 to 'default' (Need a sproto_type object)"},
        {"local a = core.newproto(schema{ types = { A = {} } }) local t = core.querytype(a, 'A') "
         "core.deleteproto(a) core.encode(t, {})",
         "bad argument #1 to 'encode' (Need a sproto_type object)"},
    };
    // ErrorOf is used directly because ExpectAll would put `return` in front, which doesn't parse
    // before `local`.
    for (const Case& c : errors) EXPECT_EQ(lua.ErrorOf(c.code), c.expected) << c.code;
}

TEST_F(SprotoTest, EncodeRejectsValuesOfTheWrongKind) {
    // The messages name type, field and position: [0] stands for a plain field, and array elements
    // count from 1. Conversion works one way only: a numeric string passes as an integer, but a
    // number isn't accepted as a string. The 70 nested levels exceed the depth limit, and 16777217
    // is one byte above the size limit of 2^24.
    const Case cases[] = {
        {"core.encode(Person, { age = 'x' })", "Person.age[0] is not an integer (Is a string)"},
        {"core.encode(Person, { marital = 1 })", "Person.marital[0] is not a boolean (Is a number)"},
        {"core.encode(Person, { name = 5 })", "Person.name[0] is not a string (Is a number)"},
        {"core.encode(Data, { numbers = {1, 'two'} })", "Data.numbers[2] is not an integer (Is a string)"},
        {"core.encode(Data, { bools = {true, 0} })", "Data.bools[2] is not a boolean (Is a number)"},
        {"core.encode(Data, { numbers = 5 })",
         "Data.numbers(1) should be a table or an userdata with metamethods (Is a number)"},
        {"core.encode(Person, nil)", "bad argument #2 to 'encode' (table expected, got nil)"},
        {"local t = {} local p = t for i = 1, 70 do p.children = { {} } p = p.children[1] end core.encode(Person, t)",
         "The table is too deep"},
        {"core.encode(Person, { name = string.rep('x', 16777217) })", "object is too large (>16777216)"},
    };
    // After these rows the size limit is tested exactly. The overhead of a lone name is 8 bytes
    // (count, one slot, length), so a name of 16777208 bytes gives 16777216 and passes, and one
    // more byte fails.
    for (const Case& c : cases) EXPECT_EQ(lua.ErrorOf(c.code), c.expected) << c.code;
    // The limit is on the result: room reserved for slots that compaction frees does not count.
    EXPECT_EQ(lua.Eval("local overhead = #core.encode(Person, { name = string.rep('x', 100) }) - 100 "
                       "local name = string.rep('x', 16777216 - overhead) "
                       "local ok, result = pcall(core.encode, Person, { name = name }) "
                       "local tooBig = select(2, pcall(core.encode, Person, { name = name .. 'x' })) "
                       "return ok and #result, tooBig"),
              "16777216, object is too large (>16777216)");
    // Script code run by a metamethod cannot free the schema that is being encoded.
    EXPECT_EQ(lua.ErrorOf("core.encode(Person, setmetatable({}, { __index = function() core.deleteproto(sp) end }))"),
              "a sproto object cannot be deleted while it encodes or decodes");
    // Arrays are read through __index.
    EXPECT_EQ(lua.Eval("return hex(core.encode(Data, { numbers = setmetatable({}, { __index = function(_, i) "
                       "if i < 3 then return i end end }) }))"),
              "01 00 00 00 09 00 00 00 04 01 00 00 00 02 00 00 00");
}

TEST_F(SprotoTest, MalformedBytesRaiseDecodeErrors) {
    // The loop starts at 0 to include the empty string and stops one short of the full message,
    // which is valid. The values are chosen to put inline slots, 4-byte and 8-byte items and
    // arrays in the path of the cuts. The number n goes into the assert message to show which
    // length failed.
    EXPECT_EQ(lua.Run(R"lua(
        local bytes = core.encode(Data, { numbers = {1, 2, 4294967296}, bools = {true}, number = 100000,
                                          double = 1.5, doubles = {2.5}, fpn = 3 })
        -- Every cut short prefix fails cleanly; none reads past the end.
        for n = 0, #bytes - 1 do
            local ok, err = pcall(core.decode, Data, bytes:sub(1, n))
            assert(not ok and err:find('decode error'), n .. ': ' .. tostring(err))
        end
        local person = core.encode(Person, { name = 'Bob', children = { { name = 'Alice' } } })
        for n = 0, #person - 1 do
            assert(not pcall(core.decode, Person, person:sub(1, n)), n)
        end
    )lua"),
              "");
    // Odd slots choose the field: 01 skips to `age`, 03 to `marital`, 05 to `children`. In the
    // nested row the array is 7 bytes, a length of 3 and three bytes, but an empty struct uses
    // just two of them. In the unpack rows a run lacks its count, a run of one word has 2 of its 8
    // bytes, and mask 3 promises two bytes where one follows.
    const Case cases[] = {
        // A string field given an inline value.
        {"core.decode(Person, unhex('01 00 04 00'))", "decode error"},
        // An integer data item of 3 bytes.
        {"core.decode(Person, unhex('02 00 01 00 00 00 03 00 00 00 01 02 03'))", "decode error"},
        // A boolean carried as a data item.
        {"core.decode(Person, unhex('02 00 03 00 00 00 01 00 00 00 01'))", "decode error"},
        // An integer array with size byte 3, and one whose length is not a multiple of its size.
        {"core.decode(Data, unhex('01 00 00 00 04 00 00 00 03 01 02 03'))", "decode error"},
        {"core.decode(Data, unhex('01 00 00 00 04 00 00 00 04 01 02 03'))", "decode error"},
        // A nested struct that does not fill its item exactly.
        {"core.decode(Person, unhex('02 00 05 00 00 00 07 00 00 00 03 00 00 00 00 00 00'))", "decode error"},
        {"core.unpack('\\255')", "Invalid unpack stream"},
        {"core.unpack('\\255\\0\\1\\2')", "Invalid unpack stream"},
        {"core.unpack('\\3\\1')", "Invalid unpack stream"},
    };
    // In the check below, slot 1C gives age 13, 03 skips tags 2 and 3, and the 0 slot is tag 4,
    // which Person lacks; its 2-byte item has to be stepped over.
    for (const Case& c : cases) EXPECT_EQ(lua.ErrorOf(c.code), c.expected) << c.code;
    // Unknown tags are skipped together with their data items.
    EXPECT_EQ(lua.Eval("return show(core.decode(Person, unhex('04 00 01 00 1C 00 03 00 00 00 02 00 00 00 41 42')))"),
              "{age=13}");
}

TEST_F(SprotoTest, InvalidSchemasAreRefused) {
    // `A` is global so that the rows below, each its own chunk, can cut and patch it.
    ASSERT_EQ(lua.Run("A = schema{ types = { A = { {'x', 0, 'integer'} } } }"), "");
    // The patches to `A` replace bytes one for one, so the length prefixes stay correct and only
    // the changed slot can be the cause. Bytes 34-35 are the field's name slot, 36-37 its kind and
    // 38-39 its type. A slot of 10 reads as 10 / 2 - 1 = 4, and 12 reads as type index 5 where
    // only index 0 exists.
    const Case cases[] = {
        {"core.newproto('')", "0"},
        {"core.newproto('\\0\\0')", "0"},
        {"core.newproto('\\1\\0\\4\\0')", "0"},
        // A built-in kind of 4, a struct type index past the last type, and a field name given inline.
        {"core.newproto(A:sub(1, 35) .. '\\10\\0' .. A:sub(38))", "0"},
        {"core.newproto(A:sub(1, 35) .. '\\1\\0\\12\\0' .. A:sub(40))", "0"},
        {"core.newproto(A:sub(1, 33) .. '\\4\\0' .. A:sub(36))", "0"},
        // Fields out of tag order.
        {"core.newproto(schema{ types = { A = { {'x', 1, 'integer'}, {'y', 0, 'integer'} } } })", "0"},
        // Truncated schemas.
        {"core.newproto(schema{ types = { A = { {'x', 0, 'integer'} } } }:sub(1, 40))", "0"},
    };
    // Counting results with select('#') tells returning nothing, which gives 0, from returning
    // nil, which would give 1. It also shows that a refused schema doesn't raise an error.
    for (const Case& c : cases)
        EXPECT_EQ(lua.Eval(std::string("return select('#', ") + c.code + ")"), c.expected) << c.code;
    // The untouched bytes do load, so each refusal above is down to its one change.
    EXPECT_EQ(lua.Run("core.deleteproto(assert(core.newproto(A)))"), "");
}

} // namespace
} // namespace skiff::luamods
