#pragma once
// AssetField: a registry field bound to a component's std::shared_ptr to an asset (a sprite, a texture,
// a material, a font), so templates and clones can set it and the component shares the asset's
// ownership, as a component that shows an asset must.

#include "engine/assets/Asset.h"
#include "engine/object/ComponentRegistry.h"

#include <memory>
#include <string>

namespace skiff::engine {

// The setter accepts null (no asset) and assets of type T that are owned by std::shared_ptr; anything
// else does not fit the field.
template <typename C, typename T>
FieldInfo AssetField(std::string name, std::shared_ptr<T> C::*member) {
    FieldInfo info;
    info.name = std::move(name);
    info.kind = FieldKind::AssetRef;
    info.refType = std::string(T::TYPE_NAME);
    info.accepts = [](Object* object) { return object == nullptr || dynamic_cast<T*>(object) != nullptr; };
    info.get = [member](const Component& component) -> FieldValue {
        return static_cast<Object*>((static_cast<const C&>(component).*member).get());
    };
    info.set = [member](Component& component, const FieldValue& value) -> bool {
        if (!std::holds_alternative<Object*>(value)) return false;
        Object* object = std::get<Object*>(value);
        std::shared_ptr<T>& target = static_cast<C&>(component).*member;
        if (object == nullptr) {
            target.reset();
            return true;
        }
        auto* typed = dynamic_cast<T*>(object);
        if (typed == nullptr) return false;
        std::shared_ptr<T> shared = std::static_pointer_cast<T>(typed->Share());
        if (shared == nullptr) return false;
        target = std::move(shared);
        return true;
    };
    return info;
}

} // namespace skiff::engine
