// Child look-up of views.
#include "host/ui/BaseView.h"

#include "engine/object/World.h"

namespace skiff::host {

engine::Component* BaseView::FindChild(std::string_view path, std::string_view typeName) const {
    engine::ScreenObject* child = GetScreenObject().FindChild(path);
    if (child == nullptr) return nullptr;
    // A type name matches the component's own type or any registered base of it.
    for (const auto& component : child->Components()) {
        if (component->IsDestroyed()) continue;
        for (const engine::ComponentType* type = GetWorld().Registry().Find(component->TypeName()); type != nullptr;
             type = type->baseName.empty() ? nullptr : GetWorld().Registry().Find(type->baseName))
            if (type->name == typeName) return component.get();
        if (component->TypeName() == typeName) return component.get();
    }
    return nullptr;
}

} // namespace skiff::host
