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
    AssetRef,
    // A list of records (plain structs), each with fields of the kinds above; references in them are
    // resolved and remapped like a component's own.
    List,
    // A list of numbers of any length (a std::vector of floats), written in templates as a JSON array.
    Numbers
};

const char* FieldKindName(FieldKind kind);

struct FieldList;

// A field's value as the registry moves it around. References are plain pointers while moving; the
// component stores them as Ref<T>. A list field moves as a FieldList, a list of numbers as doubles.
using FieldValue = std::variant<bool, int64_t, double, std::string, Vector2, Vector3, Vector4, Color, Rect, Object*,
                                std::shared_ptr<FieldList>, std::vector<double>>;

// The records of a list field, each by element field name. A record read from a component holds every
// element field; one from a template only those it names (the rest keep the record type's defaults).
struct FieldList {
    std::vector<std::map<std::string, FieldValue, std::less<>>> records;
};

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
    // For List fields: the fields of one record (their get and set are unset; the list's own move whole
    // lists).
    std::vector<FieldInfo> elementFields;
};

template <typename T>
struct IsNumberList : std::false_type {};
template <typename T>
requires std::is_floating_point_v<T>
struct IsNumberList<std::vector<T>> : std::true_type {
};

template <typename T>
struct IsRef : std::false_type {};
template <typename T>
struct IsRef<Ref<T>> : std::true_type {
    using Target = T;
};

namespace detail {

// The kind, reference type and reference test of a member of type M.
template <typename M>
void DescribeMember(FieldInfo& info) {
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
    } else if constexpr (IsNumberList<M>::value) {
        info.kind = FieldKind::Numbers;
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
}

template <typename M>
FieldValue ReadMember(const M& value) {
    if constexpr (std::is_same_v<M, bool>) {
        return value;
    } else if constexpr (std::is_integral_v<M> || std::is_enum_v<M>) {
        return static_cast<int64_t>(value);
    } else if constexpr (std::is_floating_point_v<M>) {
        return static_cast<double>(value);
    } else if constexpr (IsRef<M>::value) {
        return static_cast<Object*>(value.Get());
    } else if constexpr (IsNumberList<M>::value) {
        return std::vector<double>(value.begin(), value.end());
    } else {
        return value;
    }
}

// Returns false, leaving `target` unchanged, when the value does not fit.
template <typename M>
bool WriteMember(M& target, const FieldValue& value) {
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
    } else if constexpr (IsNumberList<M>::value) {
        const auto* numbers = std::get_if<std::vector<double>>(&value);
        if (numbers == nullptr) return false;
        target.assign(numbers->begin(), numbers->end());
    } else {
        if (!std::holds_alternative<M>(value)) return false;
        target = std::get<M>(value);
    }
    return true;
}

} // namespace detail

// A field bound to a data member. The kind follows from the member's type.
template <typename C, typename M>
FieldInfo Field(std::string name, M C::*member) {
    FieldInfo info;
    info.name = std::move(name);
    detail::DescribeMember<M>(info);
    info.get = [member](const Component& component) -> FieldValue {
        return detail::ReadMember(static_cast<const C&>(component).*member);
    };
    info.set = [member](Component& component, const FieldValue& value) -> bool {
        return detail::WriteMember(static_cast<C&>(component).*member, value);
    };
    return info;
}

// One field of the records of a list field: a data member of the record type E.
template <typename E>
struct ElementField {
    FieldInfo info; // name, kind, reference type and test
    std::function<FieldValue(const E&)> get;
    std::function<bool(E&, const FieldValue&)> set;
};

template <typename E, typename M>
ElementField<E> Element(std::string name, M E::*member) {
    ElementField<E> element;
    element.info.name = std::move(name);
    detail::DescribeMember<M>(element.info);
    element.get = [member](const E& record) { return detail::ReadMember(record.*member); };
    element.set = [member](E& record, const FieldValue& value) { return detail::WriteMember(record.*member, value); };
    return element;
}

// A field bound to a std::vector of records. Setting it replaces the whole list; a record naming a field
// the record type lacks, or a value that does not fit, leaves the component unchanged and returns false.
template <typename C, typename E>
FieldInfo ListField(std::string name, std::vector<E> C::*member, std::vector<ElementField<E>> elements) {
    FieldInfo info;
    info.name = std::move(name);
    info.kind = FieldKind::List;
    for (const ElementField<E>& element : elements) info.elementFields.push_back(element.info);
    auto shared = std::make_shared<const std::vector<ElementField<E>>>(std::move(elements));
    info.get = [member, shared](const Component& component) -> FieldValue {
        auto list = std::make_shared<FieldList>();
        for (const E& record : static_cast<const C&>(component).*member) {
            auto& values = list->records.emplace_back();
            for (const ElementField<E>& element : *shared) values.emplace(element.info.name, element.get(record));
        }
        return list;
    };
    info.set = [member, shared](Component& component, const FieldValue& value) -> bool {
        const auto* list = std::get_if<std::shared_ptr<FieldList>>(&value);
        if (list == nullptr || *list == nullptr) return false;
        std::vector<E> records;
        records.reserve((*list)->records.size());
        for (const auto& values : (*list)->records) {
            E& record = records.emplace_back();
            for (const auto& [fieldName, fieldValue] : values) {
                const ElementField<E>* element = nullptr;
                for (const ElementField<E>& candidate : *shared)
                    if (candidate.info.name == fieldName) element = &candidate;
                if (element == nullptr || !element->set(record, fieldValue)) return false;
            }
        }
        static_cast<C&>(component).*member = std::move(records);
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
    // Every registered type, in name order.
    std::vector<const ComponentType*> Types() const;
    // Every field of a type, its bases' fields first.
    std::vector<const FieldInfo*> AllFields(std::string_view name) const;
    const FieldInfo* FindField(std::string_view typeName, std::string_view fieldName) const;

private:
    std::map<std::string, ComponentType, std::less<>> mTypes;
};

// Registers Transform and RectTransform.
void RegisterObjectComponents(ComponentRegistry& registry);

} // namespace skiff::engine
