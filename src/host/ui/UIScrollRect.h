#pragma once
// UIScrollRect: the scroll view with one more operation, setting its normalised position on one axis.

#include "engine/ui/ScrollView.h"

namespace skiff::host {

class UIScrollRect : public engine::ScrollView {
    SKIFF_COMPONENT(UIScrollRect)
public:
    // Axis 0 is horizontal, 1 vertical; another axis changes nothing. The scroll view's own setter runs,
    // so its listeners hear of the change.
    void SetPosition(float value, int axis) {
        if (axis == 0)
            SetHorizontalNormalizedPosition(value);
        else if (axis == 1)
            SetVerticalNormalizedPosition(value);
    }
};

} // namespace skiff::host
