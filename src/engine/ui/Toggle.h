#pragma once
// Toggle: an on/off control. A click flips it; its check mark graphic shows only while it is on.

#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiEvent.h"

#include <vector>

namespace skiff::engine {

class Graphic;
struct FieldInfo;

class Toggle : public Component, public IPointerClickHandler {
    SKIFF_COMPONENT(Toggle)
public:
    Toggle() = default;

    bool IsOn() const { return mIsOn; }
    // Shows or hides the check mark and, when the state changed, calls onValueChanged with it.
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool value) { mInteractable = value; }

    // Left clicks of an interactable toggle flip it.
    void OnPointerClick(PointerEventData& eventData) override;

    UiEvent<bool> onValueChanged;
    // The check mark, shown while on.
    Ref<Graphic> graphic;

    static std::vector<FieldInfo> Fields();

protected:
    void OnEnable() override { UpdateGraphic(); }

private:
    void Set(bool on, bool notify);
    void UpdateGraphic();

    bool mIsOn = true;
    bool mInteractable = true;
};

} // namespace skiff::engine
