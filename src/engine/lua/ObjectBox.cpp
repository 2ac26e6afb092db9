// Instance userdata: recognising our boxes, pushing them through the identity cache, and the messages for
// destroyed and unbound targets.
#include "engine/lua/ObjectBox.h"

#include <new>
#include <random>

namespace skiff::engine::lua {

namespace {

bool SameOwner(const std::weak_ptr<void>& a, const std::weak_ptr<void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

// Whether a cached box may stand for the target about to be pushed.
bool CanReuse(const Box& cached, const ClassInfo& cls, void* pointer, const BoxHold& hold) {
    if (cached.cls != &cls || cached.pointer != pointer || cached.watched != hold.watched) return false;
    if (hold.watched) return !cached.watch.expired() && SameOwner(cached.watch, hold.watch);
    return cached.owner == hold.owner;
}

} // namespace

uint64_t MakeBoxCookie() {
    std::random_device source;
    uint64_t cookie = (static_cast<uint64_t>(source()) << 32) ^ source();
    return cookie != 0 ? cookie : 0x5c1ff0b0c5ull; // never zero, the value of fresh memory
}

void PushBox(const StackView& stack, const ClassInfo& cls, void* pointer, const void* identity, BoxHold hold) {
    lua_State* L = stack.L;
    lua_rawgeti(L, LUA_REGISTRYINDEX, stack.core.cacheRef);
    lua_pushlightuserdata(L, const_cast<void*>(identity));
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        auto* cached = static_cast<Box*>(lua_touserdata(L, -1));
        if (CanReuse(*cached, cls, pointer, hold)) {
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);

    void* memory = lua_newuserdata(L, sizeof(Box));
    new (memory) Box{BOX_COOKIE, &cls, pointer, identity, std::move(hold.watch), std::move(hold.owner), hold.watched};
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatableRef);
    lua_setmetatable(L, -2);

    lua_pushlightuserdata(L, const_cast<void*>(identity));
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
    lua_remove(L, -2);
}

void ThrowDestroyed(const ClassInfo& cls) { throw std::runtime_error("attempt to use a destroyed " + cls.name); }

void ThrowUnbound(const std::type_info& type) {
    throw std::logic_error(std::string("no script binding for the host type ") + type.name());
}

} // namespace skiff::engine::lua
