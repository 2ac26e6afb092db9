// Component types by name, with their field tables.
#include "engine/object/ComponentRegistry.h"

#include "engine/object/RectTransform.h"

namespace skiff::engine {

// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when a kind is added. The names are string literals, so callers may keep the pointer.
const char* FieldKindName(FieldKind kind) {
    switch (kind) {
    case FieldKind::Bool: return "bool";
    case FieldKind::Int: return "integer";
    case FieldKind::Float: return "number";
    case FieldKind::String: return "text";
    case FieldKind::Vector2: return "vector2";
    case FieldKind::Vector3: return "vector3";
    case FieldKind::Vector4: return "vector4";
    case FieldKind::Color: return "colour";
    case FieldKind::Rect: return "rectangle";
    case FieldKind::ObjectRef: return "object reference";
    case FieldKind::ComponentRef: return "component reference";
    case FieldKind::AssetRef: return "asset reference";
    case FieldKind::List: return "list of records";
    case FieldKind::Numbers: return "list of numbers";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "unknown";
}

// Replacing an entry assigns into the same map node: a ComponentType pointer handed out earlier
// then shows the new type, but FieldInfo pointers into its old field list dangle.
void ComponentRegistry::Add(ComponentType type) {
    // Copied because `type`, its name included, is moved into the map by the same call.
    std::string name = type.name;
    mTypes.insert_or_assign(std::move(name), std::move(type));
}

// The map's transparent comparator lets a string_view be looked up without building a string. Null
// means the name is not registered.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
    auto found = mTypes.find(name);
    return found != mTypes.end() ? &found->second : nullptr;
}

std::vector<const ComponentType*> ComponentRegistry::Types() const {
    std::vector<const ComponentType*> types;
    types.reserve(mTypes.size());
    for (const auto& [name, type] : mTypes) types.push_back(&type);
    return types;
}

// Walks from the type up to its root base, then reads that chain backwards: for C based on B based
// on A, the fields come out as A's, B's, C's. An unknown name gives an empty list, and a base name
// that is not registered ends the chain quietly.
std::vector<const FieldInfo*> ComponentRegistry::AllFields(std::string_view name) const {
    std::vector<const ComponentType*> chain;
    // A base chain longer than the number of types means a cycle; stop there.
    for (const ComponentType* type = Find(name); type != nullptr && chain.size() <= mTypes.size();
         type = type->baseName.empty() ? nullptr : Find(type->baseName))
        chain.push_back(type);
    std::vector<const FieldInfo*> fields;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const auto& field : (*it)->fields) fields.push_back(&field);
    return fields;
}

// Takes the first match in AllFields order, so a base's field wins over one of the same name in a
// derived type. The list is rebuilt on each call.
const FieldInfo* ComponentRegistry::FindField(std::string_view typeName, std::string_view fieldName) const {
    for (const FieldInfo* field : AllFields(typeName))
        if (field->name == fieldName) return field;
    return nullptr;
}

void RegisterObjectComponents(ComponentRegistry& registry) {
    // Property stores the kind as given without checking it against the accessors' value type, so
    // the two must be kept in step by hand.
    registry.Register<Transform>({
        Property("localPosition", FieldKind::Vector3, &Transform::LocalPosition, &Transform::SetLocalPosition),
        Property("localEulerAngles", FieldKind::Vector3, &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles),
        Property("localScale", FieldKind::Vector3, &Transform::LocalScale, &Transform::SetLocalScale),
    });
    // A rectangle transform's position is its anchored position (and z), so it does not inherit the
    // plain transform's localPosition field, which depends on the parent's size.
    registry.Register<RectTransform>({
        Property("anchorMin", FieldKind::Vector2, &RectTransform::AnchorMin, &RectTransform::SetAnchorMin),
        Property("anchorMax", FieldKind::Vector2, &RectTransform::AnchorMax, &RectTransform::SetAnchorMax),
        Property("pivot", FieldKind::Vector2, &RectTransform::Pivot, &RectTransform::SetPivot),
        Property("anchoredPosition", FieldKind::Vector3, &RectTransform::AnchoredPosition3D,
                 &RectTransform::SetAnchoredPosition3D),
        Property("sizeDelta", FieldKind::Vector2, &RectTransform::SizeDelta, &RectTransform::SetSizeDelta),
        Property("localEulerAngles", FieldKind::Vector3, &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles),
        Property("localScale", FieldKind::Vector3, &Transform::LocalScale, &Transform::SetLocalScale),
    });
}

} // namespace skiff::engine
