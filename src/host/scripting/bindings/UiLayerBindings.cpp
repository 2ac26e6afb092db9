// Script names of the UI layers and markers: DepthGameMgr, UIDepth, UIDebug, UIComponent, UIInterface and
// the UIChild records of its table.
#include "host/scripting/bindings/BindingGroups.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/UIDepth.h"
#include "host/ui/UIDebug.h"
#include "host/ui/UIInterface.h"

#include <string>
#include <vector>

namespace skiff::host::bindings {

namespace {

// Turns the value at `index` into its text form in place: numbers as Lua writes them, booleans as True or
// False, anything else through tostring (which may raise; no C++ object is alive here).
void ToLogText(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN: lua_pushstring(L, lua_toboolean(L, index) ? "True" : "False"); break;
    case LUA_TNUMBER:
    case LUA_TSTRING:
        lua_pushvalue(L, index);
        lua_tolstring(L, -1, nullptr);
        break;
    default:
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, index);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) {
            lua_pop(L, 1);
            lua_pushliteral(L, "");
        }
        break;
    }
    lua_replace(L, index);
}

// Logs the `count` strings from stack index `first`, as one line of values or (list false) one text.
// Returns false when the host threw; the message is then on the stack.
bool LogStrings(lua_State* L, int first, int count, bool list) {
    std::string failure;
    try {
        std::vector<std::string> values;
        for (int i = 0; i < count; ++i) {
            size_t length = 0;
            const char* text = lua_tolstring(L, first + i, &length);
            values.emplace_back(text, length);
        }
        if (list)
            UIDebug::Log(values);
        else if (!values.empty())
            UIDebug::Log(values.front());
        return true;
    } catch (const std::exception& error) {
        failure = error.what();
    }
    lua_pushlstring(L, failure.data(), failure.size());
    return false;
}

// One number field of a table at the stack top (0 when missing or not a number).
float NumberField(lua_State* L, const char* key) {
    lua_getfield(L, -1, key);
    float value = lua_isnumber(L, -1) ? static_cast<float>(lua_tonumber(L, -1)) : 0.0f;
    lua_pop(L, 1);
    return value;
}

// A Vector3-like table field {x, y, z} of the table at `index`; false when the field is not a table.
bool VectorField(lua_State* L, int index, const char* key, engine::Vector3& out) {
    lua_getfield(L, index, key);
    bool found = lua_istable(L, -1);
    if (found) out = {NumberField(L, "x"), NumberField(L, "y"), NumberField(L, "z")};
    lua_pop(L, 1);
    return found;
}

// UIDebug.DrawBounds(bounds): a table with `center` and `extents` (or `size`) vectors.
int DebugDrawBounds(lua_State* L) {
    // sic: the text scripts see
    if (!lua_istable(L, 1)) return luaL_error(L, "invalid arguments to method: UIDebug.DrawBounds");
    engine::Bounds bounds;
    VectorField(L, 1, "center", bounds.center);
    engine::Vector3 size;
    if (!VectorField(L, 1, "extents", bounds.extents) && VectorField(L, 1, "size", size))
        bounds.extents = {size.x / 2, size.y / 2, size.z / 2};
    UIDebug::DrawBounds(bounds);
    return 0;
}

// UIDebug.Log(text) or UIDebug.Log(list of values); nil logs nothing.
int DebugLog(lua_State* L) {
    int type = lua_type(L, 1);
    if (type == LUA_TNONE || type == LUA_TNIL) return 0;
    if (type != LUA_TTABLE && type != LUA_TSTRING && type != LUA_TNUMBER)
        return luaL_error(L, "invalid arguments to method: UIDebug.Log"); // sic: the text scripts see
    lua_settop(L, 1);
    int count = 1;
    if (type == LUA_TTABLE) {
        count = static_cast<int>(lua_objlen(L, 1));
        luaL_checkstack(L, count + 4, "too many values for UIDebug.Log");
        for (int i = 1; i <= count; ++i) lua_rawgeti(L, 1, i);
        for (int i = 0; i < count; ++i) ToLogText(L, 2 + i);
    } else {
        lua_pushvalue(L, 1);
        ToLogText(L, 2);
    }
    if (!LogStrings(L, 2, count, type == LUA_TTABLE)) return lua_error(L);
    return 0;
}

void BindDepth(engine::lua::Binder& binder) {
    binder.Class<DepthGameMgr>("DepthGameMgr")
        .Base<GameMgr>()
        .Method("Initialize", [](DepthGameMgr& self) { self.Initialize(); })
        .Method("Adjust", &DepthGameMgr::Adjust)
        .ReadOnly("ScreenSize", &DepthGameMgr::ScreenSize)
        .ReadOnly("ScreenScale", &DepthGameMgr::ScreenScale)
        .ReadOnly("Native", &DepthGameMgr::Native) // sic: the name scripts use
        .ReadOnly("UIRoot", &DepthGameMgr::UIRoot)
        .ReadOnly("UIBackground", &DepthGameMgr::UIBackground)
        .ReadOnly("UIModule", &DepthGameMgr::UIModule)
        .ReadOnly("UIWindow", &DepthGameMgr::UIWindow)
        .ReadOnly("UIPopup", &DepthGameMgr::UIPopup)
        .ReadOnly("UIEffect", &DepthGameMgr::UIEffect)
        .ReadOnly("UIInfo", &DepthGameMgr::UIInfo)
        .ReadOnly("UIGuide", &DepthGameMgr::UIGuide);

    binder.Class<UIDepth>("UIDepth")
        .Base<engine::Component>()
        .Method("SetOrder", &UIDepth::SetOrder)
        .Property("isUI", &UIDepth::isUI)
        .Property("Order", &UIDepth::Order, &UIDepth::SetOrder);
}

void BindDebugAndMarkers(engine::lua::Binder& binder) {
    binder
        .Class<UIDebug>("UIDebug") // sic: the name scripts use
        .Base<engine::Component>()
        .Static("CreateInstance", &UIDebug::CreateInstance)
        .RawStatic("Log", &DebugLog)
        .Static("Clear", &UIDebug::Clear)
        .RawStatic("DrawBounds", &DebugDrawBounds);

    binder.Class<UIComponent>("UIComponent")
        .Base<engine::Component>()
        .Property("pDescription", &UIComponent::pDescription);

    binder.Class<UIChild>("UIChild")
        .Constructor<>()
        .Property(
            "pComponent", [](const UIChild& self) { return self.pComponent.Get(); },
            [](UIChild& self, UIComponent* component) { self.pComponent = engine::Ref<UIComponent>(component); })
        .Property("pDescription", &UIChild::pDescription);

    binder.Class<UIInterface>("UIInterface")
        .Base<UIComponent>()
        .Method("getComponent", &UIInterface::getComponent)
        .Property("pChilds", &UIInterface::pChilds);
}

} // namespace

void BindUiLayers(engine::lua::Binder& binder) {
    BindDepth(binder);
    BindDebugAndMarkers(binder);
}

} // namespace skiff::host::bindings
