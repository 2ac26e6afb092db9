-- The native libraries scripts load by name: opened at set-up (sproto.core, pb, struct, lpeg, cjson) or
-- on demand (socket.core, mime.core), each working, and the pure-Lua layers found in file mode.
local check = require("lib.check")

check.truthy(struct ~= nil and lpeg ~= nil, "struct and lpeg set their globals at set-up")
check.truthy(package.loaded.cjson ~= nil, "cjson is a loaded module from the start")
check.truthy(package.loaded["sproto.core"] ~= nil and package.loaded.pb ~= nil, "sproto.core and pb are open")
check.eq(package.loaded["socket.core"], nil, "socket.core loads on demand")
check.eq(package.loaded["mime.core"], nil, "mime.core loads on demand")

local packed = struct.pack(">i2<I4", -2, 258)
check.eq(#packed, 6, "struct.pack")
local a, b, next = struct.unpack(">i2<I4", packed)
check.eq(a, -2, "struct.unpack")
check.eq(b, 258, "struct.unpack")
check.eq(next, 7, "the position after the values")

local cjson = require("cjson")
check.eq(cjson.decode('[1,2,{"x":"y"}]')[3].x, "y", "cjson")
check.eq(lpeg.match(lpeg.C(lpeg.R("az") ^ 1), "hello world"), "hello", "lpeg")

local socket = require("socket.core")
check.eq(type(socket.gettime()), "number", "socket.core")
local mime = require("mime.core")
check.eq(mime.b64("hello"), "aGVsbG8=", "mime.core")

local sproto = require("sproto.core")
local bytes = "\1\0\0\0\0\0\0\0\2\0\0\0"
local zeroPacked = sproto.pack(bytes)
check.truthy(#zeroPacked < #bytes, "sproto's zero packing shrinks")
check.eq(sproto.unpack(zeroPacked):sub(1, #bytes), bytes, "and unpacks to the bytes")

local pb = require("pb")
check.truthy(pb.loadfile("../luamods/pb/schemas/person.pb"), "pb loads a schema")
local person = { name = "ilse", age = 18 }
local decoded = pb.decode("Person", pb.encode("Person", person))
check.eq(decoded.name, "ilse", "pb round trip")
check.eq(decoded.age, 18, "pb round trip")

-- Debian's pure-Lua layers on top of the native ones.
local re = require("re")
check.eq(re.match("abc123", "[a-z]+ {[0-9]+}"), "123", "re over lpeg")
check.truthy(require("socket").gettime ~= nil, "socket.lua over socket.core")

check.fails(function() require("no.such.module") end, "module 'no.such.module' not found", "a missing module")
