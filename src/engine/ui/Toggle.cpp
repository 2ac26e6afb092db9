// The toggle's state and check mark.
#include "engine/ui/Toggle.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/PointerEventData.h"

namespace skiff::engine {

// Both setters go through Set, which stores the state, then updates the check mark, then notifies
// if asked; a click takes the notifying path.
void Toggle::SetIsOn(bool on) { Set(on, true); }

void Toggle::SetIsOnWithoutNotify(bool on) { Set(on, false); }

void Toggle::Set(bool on, bool notify) {
    // Setting the current state again ends here, so a listener that sets the value it was just
    // given does not recurse.
    if (on == mIsOn) return;
    mIsOn = on;
    UpdateGraphic();
    if (notify) onValueChanged.Invoke(mIsOn);
}

void Toggle::UpdateGraphic() {
    if (Graphic* mark = graphic.Get()) mark->SetEnabled(mIsOn);
}

void Toggle::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !mInteractable) return;
    SetIsOn(!mIsOn);
}

std::vector<FieldInfo> Toggle::Fields() {
    return {
        Field("isOn", &Toggle::mIsOn),
        Field("interactable", &Toggle::mInteractable),
        Field("graphic", &Toggle::graphic),
    };
}

} // namespace skiff::engine
