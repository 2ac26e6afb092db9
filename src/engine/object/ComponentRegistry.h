#pragma once
// The component registry: each component type's name, factory and field table. The same table serves
// template loading, cloning (references into the cloned tree are remapped) and debugging dumps.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace skiff::engine {

class ScreenObject;

enum class FieldKind {
    Bool,
    Int,
    Float,
    String,
    Vector2,
    Vector3,
    Vector4,
    Color,
    Rect,
    ObjectRef,
    ComponentRef,
    AssetRef
};

const char* FieldKindName(FieldKind kind);

// A field's value as the registry moves it around. References are plain pointers while moving; the
// component stores them as Ref<T>.
using FieldValue = std::variant<bool, int64_t, double, std::string, Vector2, Vector3, Vector4, Color, Rect, Object*>;

struct FieldInfo {
    std::string name;
    FieldKind kind;
    // For ComponentRef fields: the registered name of the component type referred to; for AssetRef
    // fields: the asset type name, as templates name it.
    std::string refType;
    std::function<FieldValue(const Component&)> get;
    // Returns false when the value does not fit the field (a component of another type, say).
    std::function<bool(Component&, const FieldValue&)> set;
    // For reference fields: whether an object fits (set to a plain cast test at registration).
    std::function<bool(Object*)> accepts;
};

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

// A field bound to a data member. The kind follows from the member's type.
template <typename C, typename M>
FieldInfo Field(std::string name, M C::*member) {
    FieldInfo info;
    info.name = std::move(name);
    if constexpr (std::is_same_v<M, bool>) {
        info.kind = FieldKind::Bool;
    } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
        info.kind = FieldKind::Int;
    } else if constexpr (std::is_floating_point_v<M>) {
        info.kind = FieldKind::Float;
    } else if constexpr (std::is_same_v<M, std::string>) {
        info.kind = FieldKind::String;
    } else if constexpr (std::is_same_v<M, Vector2>) {
        info.kind = FieldKind::Vector2;
    } else if constexpr (std::is_same_v<M, Vector3>) {
        info.kind = FieldKind::Vector3;
    } else if constexpr (std::is_same_v<M, Vector4>) {
        info.kind = FieldKind::Vector4;
    } else if constexpr (std::is_same_v<M, Color>) {
        info.kind = FieldKind::Color;
    } else if constexpr (std::is_same_v<M, Rect>) {
        info.kind = FieldKind::Rect;
    } else if constexpr (IsRef<M>::value) {
        using Target = typename IsRef<M>::Target;
        if constexpr (std::is_same_v<Target, ScreenObject>) {
            info.kind = FieldKind::ObjectRef;
        } else if constexpr (std::is_base_of_v<Component, Target>) {
            info.kind = FieldKind::ComponentRef;
            // A base without a name of its own (any Graphic) accepts each of its registered kinds.
            if constexpr (requires { Target::TYPE_NAME; })
                info.refType = std::string(Target::TYPE_NAME);
            else
                info.refType = "component of the right kind";
        } else {
            info.kind = FieldKind::AssetRef;
            info.refType = std::string(Target::TYPE_NAME);
        }
        info.accepts = [](Object* object) { return object == nullptr || dynamic_cast<Target*>(object) != nullptr; };
    } else {
        static_assert(sizeof(M) == 0, "unsupported field type");
    }

    info.get = [member](const Component& component) -> FieldValue {
        const M& value = static_cast<const C&>(component).*member;
        if constexpr (std::is_same_v<M, bool>) {
            return value;
        } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
            return static_cast<int64_t>(value);
        } else if constexpr (std::is_floating_point_v<M>) {
            return static_cast<double>(value);
        } else if constexpr (IsRef<M>::value) {
            return static_cast<Object*>(value.Get());
        } else {
            return value;
        }
    };
    info.set = [member](Component& component, const FieldValue& value) -> bool {
        M& target = static_cast<C&>(component).*member;
        if constexpr (std::is_same_v<M, bool>) {
            if (!std::holds_alternative<bool>(value)) return false;
            target = std::get<bool>(value);
        } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
            if (!std::holds_alternative<int64_t>(value)) return false;
            target = static_cast<M>(std::get<int64_t>(value));
        } else if constexpr (std::is_floating_point_v<M>) {
            if (std::holds_alternative<double>(value)) {
                target = static_cast<M>(std::get<double>(value));
            } else if (std::holds_alternative<int64_t>(value)) {
                target = static_cast<M>(std::get<int64_t>(value));
            } else {
                return false;
            }
        } else if constexpr (IsRef<M>::value) {
            using Target = typename IsRef<M>::Target;
            if (!std::holds_alternative<Object*>(value)) return false;
            Object* object = std::get<Object*>(value);
            auto* typed = dynamic_cast<Target*>(object);
            if (object != nullptr && typed == nullptr) return false;
            target = M(typed);
        } else {
            if (!std::holds_alternative<M>(value)) return false;
            target = std::get<M>(value);
        }
        return true;
    };
    return info;
}

// A field bound to a getter and a setter (for values kept in another form, like Euler angles).
template <typename C, typename V>
FieldInfo Property(std::string name, FieldKind kind, V (C::*getter)() const, void (C::*setter)(V)) {
    FieldInfo info;
    info.name = std::move(name);
    info.kind = kind;
    info.get = [getter](const Component& component) -> FieldValue {
        return FieldValue(std::in_place_type<V>, (static_cast<const C&>(component).*getter)());
    };
    info.set = [setter](Component& component, const FieldValue& value) -> bool {
        if (!std::holds_alternative<V>(value)) return false;
        (static_cast<C&>(component).*setter)(std::get<V>(value));
        return true;
    };
    return info;
}

struct ComponentType {
    std::string name;
    std::string baseName; // empty for a type whose fields do not chain to a registered base
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
};

class ComponentRegistry {
public:
    // Registers T under its TYPE_NAME. A base type's fields are inherited by name when `baseName` is
    // given. Registering a name twice replaces the earlier entry.
    template <typename T>
    void Register(std::vector<FieldInfo> fields, std::string baseName = {}) {
        Add(ComponentType{std::string(T::TYPE_NAME), std::move(baseName),
                          [] { return std::unique_ptr<Component>(std::make_unique<T>()); }, std::move(fields)});
    }
    void Add(ComponentType type);

    const ComponentType* Find(std::string_view name) const;
    // Every field of a type, its bases' fields first.
    std::vector<const FieldInfo*> AllFields(std::string_view name) const;
    const FieldInfo* FindField(std::string_view typeName, std::string_view fieldName) const;

private:
    std::map<std::string, ComponentType, std::less<>> mTypes;
};

// Registers Transform and RectTransform.
void RegisterObjectComponents(ComponentRegistry& registry);

} // namespace skiff::engine
