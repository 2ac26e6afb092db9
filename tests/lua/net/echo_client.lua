-- A script against `skiff echo-server --greet welcome --split --close-after 2`: the byte buffer's script
-- forms and errors, then a connection that is greeted, gets its two messages echoed (each reply cut
-- into three writes on the wire) and is closed by the server.
local check = require("lib.check")
local port = tonumber(os.getenv("SKIFF_ECHO_PORT")) or error("SKIFF_ECHO_PORT is not set")

-- ---- The byte buffer ----
local out = ByteBuffer.New()
out:WriteShort(0x1234)
out:WriteFloat(1.0)
out:WriteString("ab")
out:WriteInt(-2)
out:WriteDouble(0.5)
out:WriteByte(255)
out:WriteBuffer("\0z")
check.eq(out:ToBytes(), "\52\18\63\128\0\0\2\0ab\254\255\255\255\63\224\0\0\0\0\0\0\255\0z", "the encodings")
local back = ByteBuffer.New(out:ToBytes())
check.eq(back:ReadShort(), 0x1234, "ReadShort")
check.eq(back:ReadFloat(), 1.0, "ReadFloat")
check.eq(back:ReadString(), "ab", "ReadString")
check.eq(back:ReadInt(), -2, "ReadInt")
check.eq(back:ReadDouble(), 0.5, "ReadDouble")
check.eq(back:ReadByte(), 255, "ReadByte")
check.eq(back:ReadBuffer(), "\0z", "ReadBuffer gives the rest")
check.fails(function() back:ReadInt() end, "4 bytes needed", "a read past the end")
check.fails(function() back:WriteInt(1) end, "this is a read buffer", "a write on a read buffer")
check.fails(function() out:ReadInt() end, "this is a write buffer", "a read on a write buffer")
check.fails(function() ByteBuffer.New(12) end, "invalid arguments to ctor method: ByteBuffer.New")
out:Close()
check.fails(function() out:ToBytes() end, "the buffer is closed", "use after Close")

-- ---- The connection ----
local net = MgrUtil.GetNetGameMgr()
check.truthy(net, "MgrUtil.GetNetGameMgr")
local got = {}
local function send(bytes)
    local buffer = ByteBuffer.New()
    buffer:WriteBuffer(bytes)
    net:SendMessage(buffer)
end
network = {}
function network.onconnected()
    got[#got + 1] = "connected"
    send("hello")
    send("\0\1\2")
end
function network.onmessage(bytes) got[#got + 1] = bytes end
function network.ondisconnected() got[#got + 1] = "disconnected" end
function network.onexception() got[#got + 1] = "exception" end
function network.onconnectfailed() got[#got + 1] = "connectfailed" end
net:Connect("127.0.0.1", port)

function update()
    if got[#got] ~= "disconnected" and got[#got] ~= "exception" and got[#got] ~= "connectfailed" then return false end
    check.eq(table.concat(got, ","), "connected,welcome,hello,\0\1\2,disconnected", "the events in order")
    check.eq(net:IsConnected(), false, "closed by the server")
    print("echo_client: ok")
    return true
end
