-- The demo's message schemas, built here as bytes: a sproto schema for chat lines and a protocol-buffers
-- descriptor for the hello message, so the game needs no schema compiler.
local wire = {}

local function u16(v) return string.char(v % 256, math.floor(v / 256) % 256) end
local function u32(v)
    return string.char(v % 256, math.floor(v / 256) % 256, math.floor(v / 65536) % 256, math.floor(v / 16777216) % 256)
end
local function slot(v) return u16((v + 1) * 2) end
local function chunk(bytes) return u32(#bytes) .. bytes end

-- ---- sproto ----

-- A built-in field (0 integer, 1 boolean, 2 string) of a type; fields must come in ascending tag order.
local function sprotoField(name, builtin, tag)
    return chunk(u16(4) .. u16(0) .. slot(builtin) .. u16(1) .. slot(tag) .. chunk(name))
end

-- One group of types, which must be listed sorted by name.
local function sprotoSchema(types)
    local records = {}
    for _, t in ipairs(types) do
        records[#records + 1] = chunk(u16(2) .. u16(0) .. u16(0) .. chunk(t.name) .. chunk(table.concat(t.fields)))
    end
    return u16(1) .. u16(0) .. chunk(table.concat(records))
end

function wire.sproto()
    local core = require("sproto.core")
    local schema = core.newproto(sprotoSchema({
        {name = "Chat", fields = {sprotoField("text", 2, 0), sprotoField("seq", 0, 1)}},
    }))
    assert(schema, "the chat schema does not load")
    local chat = core.querytype(schema, "Chat")
    return {
        encode = function(value) return core.pack(core.encode(chat, value)) end,
        decode = function(bytes) return (core.decode(chat, core.unpack(bytes))) end,
    }
end

-- ---- protocol buffers ----

local function varint(n)
    local bytes = {}
    repeat
        local low = n % 128
        n = math.floor(n / 128)
        bytes[#bytes + 1] = string.char(n > 0 and low + 128 or low)
    until n == 0
    return table.concat(bytes)
end
local function pbNumber(field, n) return varint(field * 8) .. varint(n) end
local function pbBytes(field, bytes) return varint(field * 8 + 2) .. varint(#bytes) .. bytes end

-- A field of a message: name, number, type (5 int32, 9 string); label 1 (optional).
local function pbField(name, number, kind)
    return pbBytes(2, pbBytes(1, name) .. pbNumber(3, number) .. pbNumber(4, 1) .. pbNumber(5, kind))
end

function wire.pb()
    local pb = require("pb")
    local message = pbBytes(1, "Hello") .. pbField("uid", 1, 5) .. pbField("name", 2, 9)
    local file = pbBytes(1, "demo.proto") .. pbBytes(2, "demo") .. pbBytes(4, message) .. pbBytes(12, "proto3")
    assert(pb.load(pbBytes(1, file)), "the hello descriptor does not load")
    return {
        encode = function(value) return pb.encode("demo.Hello", value) end,
        decode = function(bytes) return pb.decode("demo.Hello", bytes) end,
    }
end

return wire
