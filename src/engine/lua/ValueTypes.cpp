// The script side of Vector2, Vector3 and Color: tables with a shared metatable per type, made with
// Vector3.New(x, y, z), with arithmetic, == and tostring; and the helpers that read and build them.
#include "engine/lua/Convert.h"

#include <stdexcept>

namespace skiff::engine::lua {

namespace {

// Runs a Lua chunk that returns three metatables, makes each a global and keeps each in the
// registry under a ref stored in the StateCore. PushNumberTable attaches a metatable through such
// a ref, so a table built in C++ gets the same operators as one made by New, while RawNumberField
// reads single fields back. RegisterValueTypes therefore has to run before those refs are used.
// The chunk takes setmetatable, string.format and math.sqrt as it loads, so the base, string and
// math libraries must be open by then.
constexpr const char* VALUE_TYPES = R"LUA(
local setmetatable, format, sqrt = setmetatable, string.format, math.sqrt

local Vector2 = {}
Vector2.__index = Vector2
function Vector2.New(x, y) return setmetatable({x = x or 0, y = y or 0}, Vector2) end
function Vector2.__add(a, b) return Vector2.New(a.x + b.x, a.y + b.y) end
function Vector2.__sub(a, b) return Vector2.New(a.x - b.x, a.y - b.y) end
function Vector2.__mul(a, b)
    if type(a) == "number" then return Vector2.New(a * b.x, a * b.y) end
    return Vector2.New(a.x * b, a.y * b)
end
function Vector2.__div(a, s) return Vector2.New(a.x / s, a.y / s) end
function Vector2.__unm(a) return Vector2.New(-a.x, -a.y) end
function Vector2.__eq(a, b) return a.x == b.x and a.y == b.y end
function Vector2.__tostring(a) return format("(%.2f, %.2f)", a.x, a.y) end
function Vector2.Magnitude(a) return sqrt(a.x * a.x + a.y * a.y) end

local Vector3 = {}
Vector3.__index = Vector3
function Vector3.New(x, y, z) return setmetatable({x = x or 0, y = y or 0, z = z or 0}, Vector3) end
function Vector3.__add(a, b) return Vector3.New(a.x + b.x, a.y + b.y, a.z + b.z) end
function Vector3.__sub(a, b) return Vector3.New(a.x - b.x, a.y - b.y, a.z - b.z) end
function Vector3.__mul(a, b)
    if type(a) == "number" then return Vector3.New(a * b.x, a * b.y, a * b.z) end
    return Vector3.New(a.x * b, a.y * b, a.z * b)
end
function Vector3.__div(a, s) return Vector3.New(a.x / s, a.y / s, a.z / s) end
function Vector3.__unm(a) return Vector3.New(-a.x, -a.y, -a.z) end
function Vector3.__eq(a, b) return a.x == b.x and a.y == b.y and a.z == b.z end
function Vector3.__tostring(a) return format("(%.2f, %.2f, %.2f)", a.x, a.y, a.z) end
function Vector3.Magnitude(a) return sqrt(a.x * a.x + a.y * a.y + a.z * a.z) end

local Color = {}
Color.__index = Color
function Color.New(r, g, b, a) return setmetatable({r = r or 0, g = g or 0, b = b or 0, a = a or 1}, Color) end
function Color.__eq(x, y) return x.r == y.r and x.g == y.g and x.b == y.b and x.a == y.a end
function Color.__tostring(c) return format("RGBA(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a) end

return Vector2, Vector3, Color
)LUA";

} // namespace

void RegisterValueTypes(StateCore& core) {
    lua_State* L = core.L;
    // The chunk runs only if it compiled; whichever step fails leaves its message on top of the
    // stack, where the throw reads it.
    if (luaL_loadbuffer(L, VALUE_TYPES, std::char_traits<char>::length(VALUE_TYPES), "=[value types]") != 0 ||
        lua_pcall(L, 0, 3, 0) != 0)
        throw std::logic_error(std::string("value types do not load: ") + lua_tostring(L, -1));
    const char* names[] = {"Vector2", "Vector3", "Color"};
    int* refs[] = {&core.vector2Ref, &core.vector3Ref, &core.colorRef};
    for (int i = 0; i < 3; ++i) {
        // Index -3 + i picks Vector2 at -3 up to Color at -1. lua_setglobal pops the copy, so the
        // offsets hold on each turn.
        lua_pushvalue(L, -3 + i);
        lua_setglobal(L, names[i]);
    }
    // luaL_ref pops the top value, so the refs are filled backwards, Color first, and the stack
    // ends at its old height. The refs keep the metatables alive even if a script overwrites the
    // globals.
    for (int i = 2; i >= 0; --i) *refs[i] = luaL_ref(L, LUA_REGISTRYINDEX);
}

// The raw read runs no __index, and a string such as "5" gives the fallback because only a real
// number counts.
float RawNumberField(lua_State* L, int table, const char* key, float fallback) {
    lua_pushstring(L, key);
    // The pushed key shifts relative indices by one, so -1 becomes -2; positive indices and
    // pseudo-indices stay as they are.
    lua_rawget(L, table < 0 && table > LUA_REGISTRYINDEX ? table - 1 : table);
    float value = lua_type(L, -1) == LUA_TNUMBER ? static_cast<float>(lua_tonumber(L, -1)) : fallback;
    lua_pop(L, 1);
    return value;
}

void PushNumberTable(lua_State* L, int metatableRef, std::initializer_list<std::pair<const char*, float>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const auto& [key, value] : fields) {
        lua_pushnumber(L, value);
        lua_setfield(L, -2, key);
    }
    // Without a usable ref the result is a plain table; either way, exactly one new value is left
    // on the stack.
    if (metatableRef != LUA_NOREF && metatableRef != LUA_REFNIL) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, metatableRef);
        lua_setmetatable(L, -2);
    }
}

} // namespace skiff::engine::lua
