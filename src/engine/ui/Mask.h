#pragma once
// Mask: clips the graphics below its object to the shape of the graphic on its own object (drawn into the
// stencil buffer, so sprite shapes and rotated rectangles clip exactly). The mask's own graphic shows
// only when showMaskGraphic is on. Masks nest: a child is drawn only inside every mask above it. A mask
// without an enabled graphic on its object clips nothing.

#include "engine/object/Component.h"

#include <vector>

namespace skiff::engine {

class Graphic;
struct FieldInfo;

class Mask : public Component {
    SKIFF_COMPONENT(Mask)
public:
    Mask() = default;

    bool ShowMaskGraphic() const { return mShowMaskGraphic; }
    void SetShowMaskGraphic(bool show) { mShowMaskGraphic = show; }

    // The graphic whose shape clips, when the mask is in effect (enabled, active, with an enabled
    // graphic on its object); nullptr otherwise.
    Graphic* MaskingGraphic() const;

    static std::vector<FieldInfo> Fields();

private:
    bool mShowMaskGraphic = true;
};

} // namespace skiff::engine
