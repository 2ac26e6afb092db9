#pragma once
// Instances seen from scripts: the userdata box that holds a host object (watched through its life token,
// owned, or living for the whole process), the per-state class record, and the typed push and check helpers
// the conversions use.

#include "engine/lua/StackView.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/object/ScreenObject.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace skiff::engine::lua {

// Set to true for a class whose instances live for the whole process (a facade singleton): raw pointers
// to it may then be handed to scripts without a life token. Every other class that is not an engine
// Object reaches scripts by value, std::shared_ptr or std::weak_ptr.
template <typename T>
inline constexpr bool LIVES_FOR_PROCESS = false;

struct ClassInfo {
    std::string name;
    const std::type_info* type = nullptr;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr; // this class's pointer -> the base's pointer
    // Text for tostring: an engine object's name (a component's is its screen object's).
    std::string (*describe)(void*) = nullptr;
    std::function<std::string(void*)> toString;

    int metatableRef = LUA_NOREF;
    int classTableRef = LUA_NOREF;
    int methodsRef = LUA_NOREF;
    int gettersRef = LUA_NOREF;
    int settersRef = LUA_NOREF;
    int staticGettersRef = LUA_NOREF;
    int staticSettersRef = LUA_NOREF;
    int linksRef = LUA_NOREF; // {base = base class table}, read by the class table's __index
    std::unordered_map<std::string, Member*> membersByKey;

    // Converts `pointer` (of this class) to a pointer of `target`; nullptr when target is not this class
    // or one of its bases.
    void* CastTo(void* pointer, const ClassInfo& target) const {
        const ClassInfo* at = this;
        while (at != nullptr && at != &target) {
            pointer = at->toBase(pointer);
            at = at->base;
        }
        return at == nullptr ? nullptr : pointer;
    }
    bool DerivesFrom(const ClassInfo& target) const {
        for (const ClassInfo* at = this; at != nullptr; at = at->base)
            if (at == &target) return true;
        return false;
    }
};

// Marks the userdata payloads of this binder; random per process. Plain Lua cannot write the bytes of a
// userdata (only the FFI can, and it can do anything), so another library's userdata never carries it.
uint64_t MakeBoxCookie();
inline const uint64_t BOX_COOKIE = MakeBoxCookie();

// The userdata payload. Watched boxes hold the target's life token and read as destroyed once it ends;
// owned boxes keep the target alive; a process-wide target has neither.
struct Box {
    uint64_t cookie;
    const ClassInfo* cls;
    void* pointer;        // as a pointer of `cls`
    const void* identity; // the complete object's address, for == and the userdata cache
    std::weak_ptr<void> watch;
    std::shared_ptr<void> owner;
    bool watched;

    bool Alive() const { return !watched || !watch.expired(); }
};

// ---- Recognising and pushing boxes ----

// The box at `index`, or nullptr when the value is not an instance userdata of this binder. The last box
// recognised is remembered in the core, so calls on the same object cost one lua_touserdata.
inline Box* FindBox(lua_State* L, StateCore& core, int index) {
    // lua_touserdata also answers for light userdata, whose length reads as 0; only a full userdata of
    // exactly a box's size, starting with the cookie, is a box.
    Box* box = static_cast<Box*>(lua_touserdata(L, index));
    if (box != nullptr && box != core.lastBox) [[unlikely]] {
        if (lua_objlen(L, index) != sizeof(Box) || box->cookie != BOX_COOKIE)
            box = nullptr;
        else
            core.lastBox = box;
    }
    return box;
}

// FindBox, remembering the answer in the stack view (an argument is checked, then converted).
inline Box* ToBox(const StackView& stack, int index) {
    if (index > 0 && index == stack.cachedIndex) return stack.cachedBox;
    Box* box = FindBox(stack.L, stack.core, index);
    if (index > 0) {
        stack.cachedIndex = index;
        stack.cachedBox = box;
    }
    return box;
}

// ---- Untyped helpers (ObjectBox.cpp) ----

// How a box holds its target: `watched` boxes read as destroyed once `watch` ends; `owner` keeps the
// target alive (an owned engine object is watched too, as it can still be destroyed).
struct BoxHold {
    std::weak_ptr<void> watch;
    std::shared_ptr<void> owner;
    bool watched = false;
};
// Pushes the userdata for an instance, reusing the one already handed out for the same live object.
void PushBox(const StackView& stack, const ClassInfo& cls, void* pointer, const void* identity, BoxHold hold);

[[noreturn]] void ThrowDestroyed(const ClassInfo& cls);
[[noreturn]] void ThrowUnbound(const std::type_info& type);

// ---- Typed helpers ----

template <typename T>
const ClassInfo* StaticClassOf(const StackView& stack) {
    return stack.core.FindClass(TypeIdOf<std::remove_cv_t<T>>());
}

// The registered class and pointer to push for `object`: its dynamic class when that is bound (a
// Transform handed out as a Component still shows as a Transform), else the static one.
template <typename T>
std::pair<const ClassInfo*, void*> ResolveClass(const StackView& stack, T* object) {
    using Bare = std::remove_cv_t<T>;
    auto* pointer = const_cast<Bare*>(object);
    if constexpr (std::is_polymorphic_v<Bare>) {
        const std::type_info& dynamicType = typeid(*pointer);
        if (dynamicType != typeid(Bare))
            if (const ClassInfo* found = stack.core.FindClass(dynamicType))
                return {found, dynamic_cast<void*>(pointer)};
    }
    const ClassInfo* cls = StaticClassOf<Bare>(stack);
    if (cls == nullptr) ThrowUnbound(typeid(Bare));
    return {cls, static_cast<void*>(pointer)};
}

template <typename T>
const void* IdentityOf(T* object) {
    if constexpr (std::is_polymorphic_v<std::remove_cv_t<T>>)
        return dynamic_cast<const void*>(object);
    else
        return object;
}

// Pushes a raw pointer (nil for nullptr): engine objects are watched through their life token.
template <typename T>
void PushObjectPointer(const StackView& stack, T* object) {
    using Bare = std::remove_cv_t<T>;
    static_assert(std::is_base_of_v<Object, Bare> || LIVES_FOR_PROCESS<Bare>,
                  "only engine Objects (and classes marked LIVES_FOR_PROCESS) reach scripts by raw pointer or "
                  "reference; hand other classes over by value, std::shared_ptr or std::weak_ptr");
    if (object == nullptr) {
        lua_pushnil(stack.L);
        return;
    }
    auto [cls, pointer] = ResolveClass(stack, object);
    if constexpr (std::is_base_of_v<Object, Bare>) {
        if (!object->IsAlive()) {
            lua_pushnil(stack.L);
            return;
        }
        PushBox(stack, *cls, pointer, IdentityOf(object), BoxHold{object->LifeToken(), nullptr, true});
    } else {
        PushBox(stack, *cls, pointer, IdentityOf(object), BoxHold{});
    }
}

template <typename T>
void PushShared(const StackView& stack, std::shared_ptr<T> object) {
    if (!object) {
        lua_pushnil(stack.L);
        return;
    }
    auto [cls, pointer] = ResolveClass(stack, object.get());
    BoxHold hold;
    if constexpr (std::is_base_of_v<Object, std::remove_cv_t<T>>) {
        hold.watch = object->LifeToken();
        hold.watched = true;
    }
    const void* identity = IdentityOf(object.get());
    hold.owner = std::const_pointer_cast<std::remove_cv_t<T>>(std::move(object));
    PushBox(stack, *cls, pointer, identity, std::move(hold));
}

template <typename T>
void PushWeak(const StackView& stack, const std::weak_ptr<T>& weak) {
    std::shared_ptr<T> object = weak.lock();
    if (!object) {
        lua_pushnil(stack.L);
        return;
    }
    auto [cls, pointer] = ResolveClass(stack, object.get());
    PushBox(stack, *cls, pointer, IdentityOf(object.get()), BoxHold{weak, nullptr, true});
}

// Whether the value at `index` is an instance of T (or of a class derived from it), destroyed or not.
template <typename T>
bool IsInstance(const StackView& stack, int index) {
    Box* box = ToBox(stack, index);
    if (box == nullptr) return false;
    if (box->cls->type == &typeid(T)) return true;
    const ClassInfo* target = StaticClassOf<T>(stack);
    return target != nullptr && box->cls->DerivesFrom(*target);
}

// Whether `box` (not null) holds a T or an instance of a class derived from it.
template <typename T>
bool BoxHolds(const StackView& stack, const Box& box) {
    if (box.cls->type == &typeid(T)) [[likely]]
        return true;
    const ClassInfo* target = StaticClassOf<T>(stack);
    return target != nullptr && box.cls->DerivesFrom(*target);
}

// The target of `box` (which BoxHolds a T) as a T*; throws for a destroyed target.
template <typename T>
T* BoxTarget(const StackView& stack, const Box& box) {
    if (!box.Alive()) [[unlikely]]
        ThrowDestroyed(*box.cls);
    if (box.cls->type == &typeid(T)) [[likely]]
        return static_cast<T*>(box.pointer);
    const ClassInfo* target = StaticClassOf<T>(stack);
    if (target == nullptr) ThrowUnbound(typeid(T));
    return static_cast<T*>(box.cls->CastTo(box.pointer, *target));
}

// The instance at `index` as a T*. Expects IsInstance; throws for a destroyed target.
template <typename T>
T* ToInstance(const StackView& stack, int index) {
    Box* box = ToBox(stack, index);
    if (box == nullptr) ThrowUnbound(typeid(T));
    if (!box->Alive()) ThrowDestroyed(*box->cls);
    if (box->cls->type == &typeid(T)) return static_cast<T*>(box->pointer);
    const ClassInfo* target = StaticClassOf<T>(stack);
    if (target == nullptr) ThrowUnbound(typeid(T));
    return static_cast<T*>(box->cls->CastTo(box->pointer, *target));
}

// The name tostring shows for an engine object.
template <typename T>
std::string DescribeObject(void* pointer) {
    auto* object = static_cast<T*>(pointer);
    if constexpr (std::is_base_of_v<Component, T>)
        return object->GetScreenObject().Name();
    else
        return object->Name();
}

} // namespace skiff::engine::lua
