#pragma once
// MolvarDropdown: a dropdown that hands every item of its opening list to a script function (`brocast`)
// with the item's option text. UIDropdown: on the same object, keeps the options code prepares and calls
// a script function with each new selection.

#include "engine/assets/Sprite.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/ui/Dropdown.h"

#include <memory>
#include <string>
#include <vector>

namespace skiff::host {

class MolvarDropdown : public engine::Dropdown {
    SKIFF_COMPONENT(MolvarDropdown)
public:
    int count = 0;
    engine::lua::ScriptFunction brocast; // sic: the name scripts use

    void BrocastItem(const std::string* option, engine::ScreenObject& item);

protected:
    void ItemCreated(engine::ScreenObject& item) override;
    void ListClosed() override { count = 0; }
    void OnDestroy() override;
};

struct DropdownOption {
    std::string text;
    std::shared_ptr<engine::Sprite> sprite;
};

class UIDropdown : public engine::Component {
    SKIFF_COMPONENT(UIDropdown)
public:
    engine::Ref<MolvarDropdown> mDropdown;
    std::vector<DropdownOption> mOptions;
    engine::lua::ScriptFunction func;

    void AddOption(const std::string& text, std::shared_ptr<engine::Sprite> sprite);
    void RemoveOption(const std::string& text);
    void Clear();
    void Refresh();
    void AddEvent(engine::lua::ScriptFunction function, engine::lua::ScriptFunction brocast);
    void ShowDropItem(int index);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Call(const engine::lua::ScriptFunction& function, int index);
};

} // namespace skiff::host
