#pragma once
// A raw Lua state with the standard libraries and the preloaded native modules, plus Lua helpers for
// tests: hex(s) / unhex(h) for bytes, show(v) for a canonical text of any value (keys sorted).

#include "luamods/LuaModules.h"

#include <gtest/gtest.h>

#include <string>

namespace skiff::luamods::test {

class LuaTestState {
public:
    LuaTestState() : L(luaL_newstate()) {
        luaL_openlibs(L);
        OpenLibraries(L);
        // No search paths: the preloads are the only way to load a module.
        std::string error = Run(R"lua(
            package.path = ''
            package.cpath = ''
            function hex(s)
                return (s:gsub('.', function(c) return string.format('%02X ', c:byte()) end):gsub(' $', ''))
            end
            function unhex(h)
                return (h:gsub('%s', ''):gsub('%x%x', function(x) return string.char(tonumber(x, 16)) end))
            end
            function show(v)
                if type(v) == 'string' then return string.format('%q', v) end
                if type(v) ~= 'table' then return tostring(v) end
                local keys = {}
                for k in pairs(v) do keys[#keys + 1] = k end
                table.sort(keys, function(a, b)
                    if type(a) == type(b) then return a < b end
                    return type(a) < type(b)
                end)
                local parts = {}
                for _, k in ipairs(keys) do
                    local key = type(k) == 'string' and k or '[' .. tostring(k) .. ']'
                    parts[#parts + 1] = key .. '=' .. show(v[k])
                end
                return '{' .. table.concat(parts, ',') .. '}'
            end
        )lua");
        EXPECT_EQ(error, "");
    }
    ~LuaTestState() { lua_close(L); }
    LuaTestState(const LuaTestState&) = delete;
    LuaTestState& operator=(const LuaTestState&) = delete;

    // Runs a chunk; returns the error text, or "" when it ran through.
    std::string Run(const std::string& code) {
        int top = lua_gettop(L);
        std::string error;
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0)
            error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
        lua_settop(L, top);
        return error;
    }

    // Runs a chunk and returns tostring() of each value it returns, joined by ", "; a failure returns
    // "error: " and the message.
    std::string Eval(const std::string& code) {
        int top = lua_gettop(L);
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + (lua_tostring(L, -1) ? lua_tostring(L, -1) : "?");
            lua_settop(L, top);
            return error;
        }
        std::string result;
        lua_getglobal(L, "tostring");
        int tostring = lua_gettop(L);
        for (int i = top + 1; i < tostring; ++i) {
            lua_pushvalue(L, tostring);
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            if (i > top + 1) result += ", ";
            result += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_settop(L, top);
        return result;
    }

    // The message of the error the chunk raises, without the position of the test chunk in front, or
    // "no error".
    std::string ErrorOf(const std::string& code) {
        std::string error = Run(code);
        if (error.empty()) return "no error";
        if (error.rfind("test:", 0) == 0) {
            size_t end = error.find(": ", 5);
            if (end != std::string::npos) error.erase(0, end + 2);
        }
        return error;
    }

    lua_State* L;
};

} // namespace skiff::luamods::test
