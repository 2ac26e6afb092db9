#pragma once
// Conversions between Lua values and host values, used by bound functions (arguments and results) and by
// calls into scripts (arguments and results):
//   bool <-> boolean; integers, enums and floats <-> number (numbers out of an integer's range saturate,
//   NaN gives 0); std::string, std::string_view, const char* <-> string (binary-safe; a number is accepted
//   where a string is expected); std::vector<uint8_t> and std::span<const uint8_t> <-> a string of exactly
//   that many bytes; Vector2, Vector3, Color <-> tables {x, y[, z]} / {r, g, b, a} carrying the Vector2,
//   Vector3 or Color metatable; std::optional<T> <-> nil or T (trailing optional parameters may be left
//   out); std::vector<T> <-> an array table; std::tuple<...> results -> several values; ScriptFunction
//   <- function or nil; ScriptValue <-> any value; engine objects by pointer, reference or Ref<T> <->
//   userdata watched through the object's life token (nil for nullptr and for a destroyed object); other
//   bound classes by value, std::shared_ptr or std::weak_ptr <-> userdata.
// A member with a single form also takes a numeric string for a number (see SingleFormParam).

#include "engine/base/Math.h"
#include "engine/lua/ObjectBox.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace skiff::engine::lua {

class ScriptFunction;
class ScriptValue;

template <typename T>
struct ValueConvert; // specialised for every value type below (and in ScriptFunction.h, ScriptValue.h)
template <typename P>
struct Param; // a parameter of a bound function or a result read back from a script
template <typename R>
int PushValue(const StackView& stack, R&& value);

// ---- Which types convert as values ----

template <typename T>
struct IsValueType : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};
template <>
struct IsValueType<std::string> : std::true_type {};
template <>
struct IsValueType<std::string_view> : std::true_type {};
template <>
struct IsValueType<const char*> : std::true_type {};
template <>
struct IsValueType<std::vector<uint8_t>> : std::true_type {};
template <>
struct IsValueType<std::span<const uint8_t>> : std::true_type {};
template <>
struct IsValueType<Vector2> : std::true_type {};
template <>
struct IsValueType<Vector3> : std::true_type {};
template <>
struct IsValueType<Color> : std::true_type {};
template <>
struct IsValueType<ScriptFunction> : std::true_type {};
template <>
struct IsValueType<ScriptValue> : std::true_type {};
template <typename T>
struct IsValueType<std::optional<T>> : std::true_type {};
template <typename T, typename A>
struct IsValueType<std::vector<T, A>> : std::true_type {};
template <typename... T>
struct IsValueType<std::tuple<T...>> : std::true_type {};

template <typename T>
inline constexpr bool IS_VALUE_TYPE = IsValueType<std::remove_cv_t<T>>::value;

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {};
template <typename T>
struct IsShared : std::false_type {};
template <typename T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct IsWeak : std::false_type {};
template <typename T>
struct IsWeak<std::weak_ptr<T>> : std::true_type {};

// ---- Scalars ----

template <>
struct ValueConvert<bool> {
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TBOOLEAN; }
    static bool Get(const StackView& f, int i) { return lua_toboolean(f.L, i) != 0; }
    static void Push(const StackView& f, bool value) { lua_pushboolean(f.L, value ? 1 : 0); }
};

// Truncates toward zero and saturates at the type's bounds, so no script number is undefined behaviour.
template <std::integral T>
T SaturatingCast(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (value >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct ValueConvert<T> {
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TNUMBER; }
    static T FromNumber(lua_Number number) { return SaturatingCast<T>(number); }
    static T Get(const StackView& f, int i) { return FromNumber(lua_tonumber(f.L, i)); }
    static void Push(const StackView& f, T value) { lua_pushnumber(f.L, static_cast<lua_Number>(value)); }
};

template <std::floating_point T>
struct ValueConvert<T> {
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TNUMBER; }
    static T FromNumber(lua_Number number) { return static_cast<T>(number); }
    static T Get(const StackView& f, int i) { return FromNumber(lua_tonumber(f.L, i)); }
    static void Push(const StackView& f, T value) { lua_pushnumber(f.L, static_cast<lua_Number>(value)); }
};

template <typename T>
requires std::is_enum_v<T>
struct ValueConvert<T> {
    using Underlying = std::underlying_type_t<T>;
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TNUMBER; }
    static T FromNumber(lua_Number number) { return static_cast<T>(SaturatingCast<Underlying>(number)); }
    static T Get(const StackView& f, int i) { return FromNumber(lua_tonumber(f.L, i)); }
    static void Push(const StackView& f, T value) {
        lua_pushnumber(f.L, static_cast<lua_Number>(static_cast<Underlying>(value)));
    }
};

// ---- Texts and bytes ----

inline bool IsStringLike(const StackView& f, int i) {
    int type = lua_type(f.L, i);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

inline std::string_view ToStringView(const StackView& f, int i) {
    size_t length = 0;
    const char* data = lua_tolstring(f.L, i, &length);
    return data == nullptr ? std::string_view{} : std::string_view(data, length);
}

inline void PushBytes(const StackView& f, const void* data, size_t length) {
    lua_pushlstring(f.L, length == 0 ? "" : static_cast<const char*>(data), length);
}

template <>
struct ValueConvert<std::string_view> {
    static bool Is(const StackView& f, int i) { return IsStringLike(f, i); }
    // Points into the Lua string, which lives on the stack for the whole call.
    static std::string_view Get(const StackView& f, int i) { return ToStringView(f, i); }
    static void Push(const StackView& f, std::string_view value) { PushBytes(f, value.data(), value.size()); }
};

template <>
struct ValueConvert<std::string> {
    static bool Is(const StackView& f, int i) { return IsStringLike(f, i); }
    static std::string Get(const StackView& f, int i) { return std::string(ToStringView(f, i)); }
    static void Push(const StackView& f, const std::string& value) { PushBytes(f, value.data(), value.size()); }
};

template <>
struct ValueConvert<const char*> {
    static void Push(const StackView& f, const char* value) {
        if (value == nullptr)
            lua_pushnil(f.L);
        else
            lua_pushstring(f.L, value);
    }
};

template <>
struct ValueConvert<std::vector<uint8_t>> {
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TSTRING; }
    static std::vector<uint8_t> Get(const StackView& f, int i) {
        std::string_view bytes = ToStringView(f, i);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
    static void Push(const StackView& f, const std::vector<uint8_t>& value) {
        PushBytes(f, value.data(), value.size());
    }
};

template <>
struct ValueConvert<std::span<const uint8_t>> {
    static bool Is(const StackView& f, int i) { return lua_type(f.L, i) == LUA_TSTRING; }
    static std::span<const uint8_t> Get(const StackView& f, int i) {
        std::string_view bytes = ToStringView(f, i);
        return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    }
    static void Push(const StackView& f, std::span<const uint8_t> value) { PushBytes(f, value.data(), value.size()); }
};

// ---- Vectors and colours: tables with the value type's metatable ----

// Reads a numeric field without metamethods; a missing or non-numeric field reads as `fallback`.
float RawNumberField(lua_State* L, int table, const char* key, float fallback);
// Pushes a new table of the given fields and sets the metatable held by `metatableRef` (when registered).
void PushNumberTable(lua_State* L, int metatableRef, std::initializer_list<std::pair<const char*, float>> fields);

template <>
struct ValueConvert<Vector2> {
    static bool Is(const StackView& f, int i) { return lua_istable(f.L, i); }
    static Vector2 Get(const StackView& f, int i) {
        return {RawNumberField(f.L, i, "x", 0), RawNumberField(f.L, i, "y", 0)};
    }
    static void Push(const StackView& f, Vector2 v) {
        PushNumberTable(f.L, f.core.vector2Ref, {{"x", v.x}, {"y", v.y}});
    }
};

template <>
struct ValueConvert<Vector3> {
    static bool Is(const StackView& f, int i) { return lua_istable(f.L, i); }
    static Vector3 Get(const StackView& f, int i) {
        return {RawNumberField(f.L, i, "x", 0), RawNumberField(f.L, i, "y", 0), RawNumberField(f.L, i, "z", 0)};
    }
    static void Push(const StackView& f, Vector3 v) {
        PushNumberTable(f.L, f.core.vector3Ref, {{"x", v.x}, {"y", v.y}, {"z", v.z}});
    }
};

template <>
struct ValueConvert<Color> {
    static bool Is(const StackView& f, int i) { return lua_istable(f.L, i); }
    static Color Get(const StackView& f, int i) {
        return {RawNumberField(f.L, i, "r", 0), RawNumberField(f.L, i, "g", 0), RawNumberField(f.L, i, "b", 0),
                RawNumberField(f.L, i, "a", 1)};
    }
    static void Push(const StackView& f, Color c) {
        PushNumberTable(f.L, f.core.colorRef, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
    }
};

// ---- Optional values, lists, several results ----

template <typename T>
struct ValueConvert<std::optional<T>> {
    static bool Is(const StackView& f, int i) { return lua_isnoneornil(f.L, i) || Param<T>::Is(f, i); }
    static std::optional<T> Get(const StackView& f, int i) {
        if (lua_isnoneornil(f.L, i)) return std::nullopt;
        return Param<T>::Get(f, i);
    }
    static int Push(const StackView& f, const std::optional<T>& value) {
        if (!value) {
            lua_pushnil(f.L);
            return 1;
        }
        return PushValue(f, *value);
    }
};

template <typename T, typename A>
struct ValueConvert<std::vector<T, A>> {
    static bool Is(const StackView& f, int i) {
        if (!lua_istable(f.L, i)) return false;
        int table = i < 0 && i > LUA_REGISTRYINDEX ? lua_gettop(f.L) + i + 1 : i;
        size_t count = lua_objlen(f.L, table);
        for (size_t n = 1; n <= count; ++n) {
            lua_rawgeti(f.L, table, static_cast<int>(n));
            bool fits = Param<T>::Is(f, -1);
            lua_pop(f.L, 1);
            if (!fits) return false;
        }
        return true;
    }
    static std::vector<T, A> Get(const StackView& f, int i) {
        int table = i < 0 && i > LUA_REGISTRYINDEX ? lua_gettop(f.L) + i + 1 : i;
        size_t count = lua_objlen(f.L, table);
        std::vector<T, A> items;
        items.reserve(count);
        for (size_t n = 1; n <= count; ++n) {
            lua_rawgeti(f.L, table, static_cast<int>(n));
            items.push_back(Param<T>::Get(f, -1));
            lua_pop(f.L, 1);
        }
        return items;
    }
    static void Push(const StackView& f, const std::vector<T, A>& items) {
        lua_createtable(f.L, static_cast<int>(items.size()), 0);
        for (size_t n = 0; n < items.size(); ++n) {
            PushValue(f, items[n]);
            lua_rawseti(f.L, -2, static_cast<int>(n + 1));
        }
    }
};

// ---- Parameters ----

// How the value at a stack index becomes a parameter of type P: Is says whether it fits (used to pick an
// overload), Get converts it (and may throw, for a destroyed object).
template <typename P>
struct Param {
    using Bare = std::remove_cvref_t<P>;
    static constexpr bool IS_OPTIONAL = false;

    static bool Is(const StackView& f, int i) {
        if constexpr (IS_VALUE_TYPE<Bare>) {
            return ValueConvert<Bare>::Is(f, i);
        } else if constexpr (std::is_pointer_v<Bare>) {
            return lua_isnil(f.L, i) || IsInstance<std::remove_pointer_t<Bare>>(f, i);
        } else if constexpr (IsRef<Bare>::value) {
            return lua_isnil(f.L, i) || IsInstance<std::remove_cvref_t<decltype(*std::declval<Bare>())>>(f, i);
        } else {
            return IsInstance<Bare>(f, i);
        }
    }

    static decltype(auto) Get(const StackView& f, int i) {
        if constexpr (IS_VALUE_TYPE<Bare>) {
            static_assert(!std::is_lvalue_reference_v<P> || std::is_const_v<std::remove_reference_t<P>>,
                          "value parameters are taken by value or by const reference");
            return ValueConvert<Bare>::Get(f, i);
        } else if constexpr (std::is_pointer_v<Bare>) {
            using Target = std::remove_pointer_t<Bare>;
            return lua_isnil(f.L, i) ? static_cast<Bare>(nullptr)
                                     : static_cast<Bare>(ToInstance<std::remove_cv_t<Target>>(f, i));
        } else if constexpr (IsRef<Bare>::value) {
            using Target = std::remove_cvref_t<decltype(*std::declval<Bare>())>;
            return lua_isnil(f.L, i) ? Bare{} : Bare{ToInstance<Target>(f, i)};
        } else if constexpr (std::is_lvalue_reference_v<P>) {
            return static_cast<P>(*ToInstance<Bare>(f, i));
        } else {
            return Bare(*ToInstance<Bare>(f, i)); // a copy of a bound value class
        }
    }
};

template <typename T>
struct Param<std::optional<T>> {
    static constexpr bool IS_OPTIONAL = true;
    static bool Is(const StackView& f, int i) { return ValueConvert<std::optional<T>>::Is(f, i); }
    static std::optional<T> Get(const StackView& f, int i) { return ValueConvert<std::optional<T>>::Get(f, i); }
};
template <typename T>
struct Param<const std::optional<T>&> : Param<std::optional<T>> {};

// What a single-form call learns about an argument while checking it, for the conversion after.
struct SingleFormSlot {
    lua_Number number = 0;
    Box* box = nullptr;
};

// How a member with a single form reads parameter P: each argument is looked at once while it is checked,
// and converted from what the check found. With no other form to choose, a number parameter takes
// whatever Lua itself reads as a number (a numeric string too, as Lua's own libraries do). Members with
// several forms are resolved by exact Lua types (Param<P>::Is), so that `Pick("7")` still picks a text
// form. Instances are checked for their class here and for being destroyed when converted, as Param does.
template <typename P>
struct SingleFormParam {
    using Bare = std::remove_cvref_t<P>;
    static constexpr bool NUMBER = (std::is_arithmetic_v<Bare> && !std::is_same_v<Bare, bool>) || std::is_enum_v<Bare>;
    static constexpr bool INSTANCE_POINTER =
        !IS_VALUE_TYPE<Bare> && std::is_pointer_v<Bare> && std::is_class_v<std::remove_pointer_t<Bare>>;
    static constexpr bool INSTANCE = !IS_VALUE_TYPE<Bare> && !std::is_pointer_v<Bare> && !IsRef<Bare>::value;
    using Target = std::remove_cv_t<std::conditional_t<INSTANCE_POINTER, std::remove_pointer_t<Bare>, Bare>>;

    static bool Check(const StackView& f, int i, SingleFormSlot& slot) {
        if constexpr (NUMBER) {
            int isNumber = 0;
            slot.number = lua_tonumberx(f.L, i, &isNumber);
            return isNumber != 0;
        } else if constexpr (INSTANCE || INSTANCE_POINTER) {
            slot.box = FindBox(f.L, f.core, i);
            if (slot.box == nullptr) {
                if constexpr (INSTANCE_POINTER) return lua_isnil(f.L, i);
                return false;
            }
            return BoxHolds<Target>(f, *slot.box);
        } else {
            return Param<P>::Is(f, i);
        }
    }

    static decltype(auto) Take(const StackView& f, int i, const SingleFormSlot& slot) {
        if constexpr (NUMBER) {
            return ValueConvert<Bare>::FromNumber(slot.number);
        } else if constexpr (INSTANCE_POINTER) {
            return slot.box == nullptr ? static_cast<Bare>(nullptr)
                                       : static_cast<Bare>(BoxTarget<Target>(f, *slot.box));
        } else if constexpr (INSTANCE) {
            if constexpr (std::is_lvalue_reference_v<P>)
                return static_cast<P>(*BoxTarget<Target>(f, *slot.box));
            else
                return Bare(*BoxTarget<Target>(f, *slot.box)); // a copy of a bound value class
        } else {
            return Param<P>::Get(f, i);
        }
    }
};

// ---- Results and arguments pushed to scripts ----

// Pushes a host value; returns how many Lua values it pushed (a tuple pushes each element, void nothing).
template <typename R>
int PushValue(const StackView& f, R&& value) {
    using Bare = std::remove_cvref_t<R>;
    if constexpr (IsValueType<Bare>::value) {
        if constexpr (requires { std::tuple_size<Bare>::value; } && !std::is_arithmetic_v<Bare>) {
            return std::apply([&f](auto&&... items) { return (0 + ... + PushValue(f, items)); }, value);
        } else if constexpr (std::is_same_v<decltype(ValueConvert<Bare>::Push(f, value)), int>) {
            return ValueConvert<Bare>::Push(f, value);
        } else {
            ValueConvert<Bare>::Push(f, value);
            return 1;
        }
    } else if constexpr (std::is_same_v<std::remove_cv_t<std::remove_extent_t<Bare>>, char> ||
                         std::is_same_v<Bare, char*>) {
        ValueConvert<const char*>::Push(f, value); // a C string literal or buffer, up to its first NUL
        return 1;
    } else if constexpr (std::is_same_v<Bare, std::nullptr_t>) {
        lua_pushnil(f.L);
        return 1;
    } else if constexpr (std::is_pointer_v<Bare>) {
        static_assert(std::is_class_v<std::remove_pointer_t<Bare>>, "no conversion for this pointer type");
        PushObjectPointer(f, value);
        return 1;
    } else if constexpr (IsRef<Bare>::value) {
        PushObjectPointer(f, value.Get());
        return 1;
    } else if constexpr (IsShared<Bare>::value) {
        PushShared(f, value);
        return 1;
    } else if constexpr (IsWeak<Bare>::value) {
        PushWeak(f, value);
        return 1;
    } else if constexpr (std::is_lvalue_reference_v<R> &&
                         (std::is_base_of_v<Object, Bare> || LIVES_FOR_PROCESS<Bare>)) {
        PushObjectPointer(f, &value);
        return 1;
    } else {
        static_assert(std::is_class_v<Bare>, "no conversion for this type");
        static_assert(!std::is_base_of_v<Object, Bare>, "engine objects are handed over by pointer or reference");
        PushShared(f, std::make_shared<Bare>(std::forward<R>(value)));
        return 1;
    }
}

} // namespace skiff::engine::lua
