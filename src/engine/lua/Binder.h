#pragma once
// The binder: registers host classes for scripts. Each class becomes a global table (plain names such as
// `Util`, `ScreenObject`) holding its static functions, constants and `New`; instances are userdata whose
// metatable gives methods, properties (read-only ones raise on assignment), base-class members, `==`
// (same target) and tostring ("Transform: Name"). A name registered twice gets overloads, tried in
// order; when none fits the call raises "invalid arguments to method: Class.Member" (constructors:
// "invalid arguments to ctor method: Class.New"). A host exception becomes a Lua error with its message.
//
//   Binder binder(state);
//   binder.Class<Component>("Component").ReadOnly("name", ...);
//   binder.Class<Transform>("Transform")
//       .Base<Component>()
//       .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
//       .ReadOnly("childCount", &Transform::ChildCount)
//       .Method("Find", &Transform::Find);
//
// Callables are member functions, plain functions or lambdas. Methods take the instance first (a member
// function's object, or a lambda's first parameter `T&`, `const T&` or `T*`). The conversions are listed
// in Convert.h. Register a base before the classes derived from it.

#include "engine/lua/LuaState.h"
#include "engine/lua/ObjectBox.h"
#include "engine/lua/Overload.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace skiff::engine::lua {

enum class MemberKind { Method, Static, Constructor, Getter, Setter, StaticGetter, StaticSetter };

// ---- Untyped registration (Binder.cpp) ----

// Sets up the shared metamethods and the Vector2, Vector3 and Color tables once per state.
void PrepareBinder(StateCore& core);
// The class registered for `typeId`, created (as a global table `name`) if there is none yet.
ClassInfo& DefineClass(StateCore& core, std::string_view name, int typeId, const std::type_info& type,
                       std::string (*describe)(void*));
void SetBaseClass(StateCore& core, ClassInfo& cls, const ClassInfo& base, void* (*toBase)(void*));
void AddOverload(StateCore& core, ClassInfo& cls, MemberKind kind, std::string_view name,
                 std::unique_ptr<Overload> overload);
void AddRawFunction(StateCore& core, ClassInfo& cls, MemberKind kind, std::string_view name, lua_CFunction function);
// Sets classTable[name] to the value on top of the stack (popped).
void AddConstantFromTop(StateCore& core, ClassInfo& cls, std::string_view name);

// For a function registered with RawMethod or RawStatic: the stack view of its state (the core is its first
// upvalue).
StackView RawStackView(lua_State* L);

// Rebinds a member function of T or of one of its (possibly unbound) bases to take a T as its object, so
// that `Method("name", &Object::Name)` on a bound ScreenObject matches ScreenObject instances.
template <typename T, typename F>
struct SelfBinder {
    static F Bind(F function) { return function; }
};
template <typename T, typename R, typename C, typename... A>
struct SelfBinder<T, R (C::*)(A...)> {
    static auto Bind(R (C::*function)(A...)) {
        static_assert(std::is_base_of_v<C, T>, "the member function belongs to another class");
        return [function](T& self, A... args) -> R { return (self.*function)(std::forward<A>(args)...); };
    }
};
template <typename T, typename R, typename C, typename... A>
struct SelfBinder<T, R (C::*)(A...) const> {
    static auto Bind(R (C::*function)(A...) const) {
        static_assert(std::is_base_of_v<C, T>, "the member function belongs to another class");
        return [function](const T& self, A... args) -> R { return (self.*function)(std::forward<A>(args)...); };
    }
};
template <typename T, typename R, typename C, typename... A>
struct SelfBinder<T, R (C::*)(A...) noexcept> : SelfBinder<T, R (C::*)(A...)> {};
template <typename T, typename R, typename C, typename... A>
struct SelfBinder<T, R (C::*)(A...) const noexcept> : SelfBinder<T, R (C::*)(A...) const> {};

template <typename T>
class ClassBuilder {
public:
    ClassBuilder(StateCore& core, ClassInfo& cls) : mCore(core), mClass(cls) {}

    // Methods and properties of B are reachable from T's instances; a T is accepted where a B is asked for.
    template <typename B>
    ClassBuilder& Base() {
        static_assert(std::is_base_of_v<B, T> && !std::is_same_v<B, T>, "Base<B>: T must derive from B");
        const ClassInfo* base = mCore.FindClass(TypeIdOf<B>());
        if (base == nullptr) throw std::logic_error("class " + mClass.name + ": register its base class before it");
        SetBaseClass(mCore, mClass, *base,
                     [](void* pointer) -> void* { return static_cast<B*>(static_cast<T*>(pointer)); });
        return *this;
    }

    // `New(args...)` making a script-owned T from these constructor parameters; call again for more forms.
    template <typename... Args>
    ClassBuilder& Constructor() {
        static_assert(!std::is_base_of_v<Component, T>, "components are added to screen objects, not made with New");
        return Add(MemberKind::Constructor, "New",
                   [](Args... args) { return std::make_shared<T>(std::forward<Args>(args)...); });
    }
    // `New(...)` through a factory returning a T by value, a std::shared_ptr<T> or a pointer to an object.
    template <typename F>
    ClassBuilder& Constructor(F factory) {
        return Add(MemberKind::Constructor, "New", std::move(factory));
    }

    template <typename F>
    ClassBuilder& Method(std::string_view name, F function) {
        return Add(MemberKind::Method, name, SelfBinder<T, F>::Bind(std::move(function)));
    }
    template <typename F>
    ClassBuilder& Static(std::string_view name, F function) {
        return Add(MemberKind::Static, name, std::move(function));
    }

    // A read-write property: getter and setter (member functions, lambdas, or `Property(name, &T::field)`).
    template <typename G, typename S>
    ClassBuilder& Property(std::string_view name, G getter, S setter) {
        Add(MemberKind::Getter, name, FieldGetter(std::move(getter)));
        return Add(MemberKind::Setter, name, FieldSetter(std::move(setter)));
    }
    template <typename V, typename C>
    ClassBuilder& Property(std::string_view name, V C::*field) {
        return Property(name, field, field);
    }
    // A property without setter: assigning it raises "property Class.name is read-only".
    template <typename G>
    ClassBuilder& ReadOnly(std::string_view name, G getter) {
        return Add(MemberKind::Getter, name, FieldGetter(std::move(getter)));
    }

    // Properties read and written on the class table (`GameConst.LogState`).
    template <typename G, typename S>
    ClassBuilder& StaticProperty(std::string_view name, G getter, S setter) {
        Add(MemberKind::StaticGetter, name, std::move(getter));
        return Add(MemberKind::StaticSetter, name, std::move(setter));
    }
    template <typename G>
    ClassBuilder& StaticReadOnly(std::string_view name, G getter) {
        return Add(MemberKind::StaticGetter, name, std::move(getter));
    }

    // A number, boolean or text stored in the class table.
    template <typename V>
    ClassBuilder& Constant(std::string_view name, const V& value) {
        StackView stack{mCore.L, mCore};
        PushValue(stack, value);
        AddConstantFromTop(mCore, mClass, name);
        return *this;
    }

    // A lua_CFunction as it is (variable arguments); RawStackView(L) gives its stack view.
    ClassBuilder& RawMethod(std::string_view name, lua_CFunction function) {
        AddRawFunction(mCore, mClass, MemberKind::Method, name, function);
        return *this;
    }
    ClassBuilder& RawStatic(std::string_view name, lua_CFunction function) {
        AddRawFunction(mCore, mClass, MemberKind::Static, name, function);
        return *this;
    }

    // The text tostring shows after "Class: " (default: an engine object's name, else the address).
    template <typename F>
    ClassBuilder& ToString(F describe) {
        mClass.toString = [describe = std::move(describe)](void* pointer) -> std::string {
            return describe(*static_cast<const T*>(pointer));
        };
        return *this;
    }

    const ClassInfo& Info() const { return mClass; }

private:
    template <typename F>
    ClassBuilder& Add(MemberKind kind, std::string_view name, F function) {
        AddOverload(mCore, mClass, kind, name, MakeOverload(std::move(function)));
        return *this;
    }

    template <typename G>
    static auto FieldGetter(G getter) {
        if constexpr (std::is_member_object_pointer_v<G>) return [getter](const T& self) -> const auto& {
                return self.*getter;
            };
        else
            return SelfBinder<T, G>::Bind(std::move(getter));
    }
    template <typename S>
    static auto FieldSetter(S setter) {
        if constexpr (std::is_member_object_pointer_v<S>) {
            using Value = std::remove_cvref_t<decltype(std::declval<T&>().*setter)>;
            return [setter](T& self, Value value) { self.*setter = std::move(value); };
        } else {
            return SelfBinder<T, S>::Bind(std::move(setter));
        }
    }

    StateCore& mCore;
    ClassInfo& mClass;
};

// Registers classes into one open state; throws std::logic_error once that state is closed.
class Binder {
public:
    explicit Binder(LuaState& state) : mCore(state.SharedCore()) { PrepareBinder(*mCore); }

    // The builder of class T under the global name `name`; calling it again for T adds to the same class.
    template <typename T>
    ClassBuilder<T> Class(std::string_view name) {
        std::string (*describe)(void*) = nullptr;
        if constexpr (std::is_base_of_v<Object, T>) describe = &DescribeObject<T>;
        return ClassBuilder<T>(*mCore, DefineClass(*mCore, name, TypeIdOf<T>(), typeid(T), describe));
    }

    StateCore& Core() const { return *mCore; }

private:
    std::shared_ptr<StateCore> mCore; // kept, so that a binder outliving its state fails cleanly
};

} // namespace skiff::engine::lua
