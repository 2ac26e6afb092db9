// Debian's prebuilt Lua modules, linked in and found by `require` through package.preload alone.
#include "support/luamods/LuaTestState.h"

#include <gtest/gtest.h>

namespace skiff::luamods {
namespace {

using test::LuaTestState;

// Evaluates Lua snippets in new states and compares their results, joined with commas into one
// string. The first test shows that the modules are only registered, the later ones require them
// and put them to work, both alone and beneath the pure Lua files that Debian installs. Run gives
// an empty string when a chunk succeeds, so a failed Lua assert shows up as its message.
TEST(DebianModules, NothingIsOpenedUntilRequired) {
    LuaTestState lua;
    // The rawget calls look past any metatable on _G, so a global supplied on demand could not
    // hide behind an ordinary lookup.
    EXPECT_EQ(lua.Eval("return rawget(_G, 'lpeg'), rawget(_G, 'struct'), package.loaded['cjson']"), "nil, nil, nil");
    EXPECT_EQ(lua.Run(R"lua(
        for name in ('cjson cjson.safe lpeg mime.core pb pb.buffer pb.conv pb.io pb.slice socket.core sproto.core '
                     .. 'struct'):gmatch('%S+') do
            assert(type(package.preload[name]) == 'function' and package.loaded[name] == nil, name)
        end
    )lua"),
              "");
}

TEST(DebianModules, EachLoadsByNameAndWorks) {
    LuaTestState lua;
    // The pattern takes one or more letters from a to z and stops at the space, so the capture is
    // hello. This module also sets a global of its own name, unlike cjson below.
    EXPECT_EQ(
        lua.Eval("local lpeg = require 'lpeg' "
                 "return lpeg.version(), lpeg.match(lpeg.C(lpeg.R'az'^1), 'hello world'), rawequal(_G.lpeg, lpeg)"),
        "1.0.2, hello, true");
    EXPECT_EQ(lua.Eval("local cjson = require 'cjson' "
                       "return cjson._VERSION, cjson.encode({ b = { true, false } }), "
                       "cjson.decode('[1,2,{\"x\":\"y\"}]')[3].x, rawget(_G, 'cjson')"),
              "2.1.0, {\"b\":[true,false]}, y, nil");
    // The safe variant returns nil and the message where plain cjson would raise an error.
    EXPECT_EQ(lua.Eval("local safe = require 'cjson.safe' return safe.decode('{bad')"),
              "nil, Expected object key string but found invalid token at character 2");
    EXPECT_EQ(lua.Eval("local socket = require 'socket.core' "
                       "return socket._VERSION, type(socket.gettime()), socket.gettime() > 1e9"),
              "LuaSocket 3.0.0, number, true");
    EXPECT_EQ(
        lua.Eval("local mime = require 'mime.core' return mime._VERSION, mime.b64('hello'), mime.unb64('aGVsbG8=')"),
        "MIME 1.0.3, aGVsbG8=, hello, nil");
}

TEST(DebianModules, SocketCoreTalksOverLoopback) {
    LuaTestState lua;
    // Port 0 lets the system pick a free port, which getsockname then reads back. Everything
    // happens in one thread: listen comes before connect so that the connection can wait in the
    // backlog until accept takes it. The time-outs turn a lost step into a failure instead of a
    // hang, and '*l' drops the newline from the line it returns.
    EXPECT_EQ(lua.Eval(R"lua(
        local socket = require 'socket.core'
        local server = assert(socket.tcp())
        assert(server:bind('127.0.0.1', 0))
        assert(server:listen(1))
        server:settimeout(2)
        local _, port = server:getsockname()
        local client = assert(socket.tcp())
        client:settimeout(2)
        assert(client:connect('127.0.0.1', port))
        local peer = assert(server:accept())
        peer:settimeout(2)
        assert(client:send('ping\n'))
        local line = peer:receive('*l')
        peer:close() client:close() server:close()
        return line
    )lua"),
              "ping");
}

TEST(DebianModules, PureLuaLayersFindTheNativeCores) {
    LuaTestState lua;
    // Debian's socket.lua, mime.lua and re.lua need only their native cores, which come from the preloads.
    EXPECT_EQ(lua.Eval("package.path = '/usr/share/lua/5.1/?.lua' "
                       "local socket, mime, re = require 'socket', require 'mime', require 're' "
                       "return type(socket.connect), (mime.b64('hi')), re.match('abc', '{[a-z]+}')"),
              "function, aGk=, abc");
}

} // namespace
} // namespace skiff::luamods
