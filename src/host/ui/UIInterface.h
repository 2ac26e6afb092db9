#pragma once
// Component markers for templates: UIComponent labels a component with a description for designers;
// UIInterface lists a screen's important components in a numbered table that scripts index.

#include "engine/object/ScreenObject.h"

#include <string>
#include <vector>

namespace skiff::host {

class UIComponent : public engine::Component {
    SKIFF_COMPONENT(UIComponent)
public:
    std::string pDescription = "组件自描述";
};

struct UIChild {
    engine::Ref<UIComponent> pComponent;
    std::string pDescription = "子节点功能描述";
};

class UIInterface : public UIComponent {
    SKIFF_COMPONENT(UIInterface)
public:
    std::vector<UIChild> pChilds;

    // The component listed at `id`, or nullptr for a negative id, one past the end, or no table.
    UIComponent* getComponent(int id) const {
        if (id < 0 || static_cast<size_t>(id) >= pChilds.size()) return nullptr;
        return pChilds[static_cast<size_t>(id)].pComponent.Get();
    }
};

} // namespace skiff::host
