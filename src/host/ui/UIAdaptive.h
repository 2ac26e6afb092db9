#pragma once
// Screen fitting for single objects: UIAdaptive scales an object for screens whose aspect is not 9:16,
// UINativeAdjustor cancels the UI root's scale under an object, and UIPixelPerfectCamera sets the main
// camera's orthographic size so sprites map to whole screen pixels.

#include "engine/object/ScreenObject.h"

#include <cstdint>

namespace skiff::host {

class UIAdaptive : public engine::Component {
    SKIFF_COMPONENT(UIAdaptive)
public:
    static constexpr float DESIGN_ASPECT = 0.5625f; // 9:16

protected:
    void Start() override;
};

class UINativeAdjustor : public engine::Component {
    SKIFF_COMPONENT(UINativeAdjustor)
public:
    float scale = 1;

    // What resetting the component on a template does (no UI layer manager runs then): the same scale
    // from the local scale of the object tagged "UIRoot". Nothing changes without such an object, or
    // when its scale has a zero axis (logged).
    void Reset();

protected:
    void Start() override;
};

class UIPixelPerfectCamera : public engine::Component {
    SKIFF_COMPONENT(UIPixelPerfectCamera)
public:
    int32_t ppuScale = 2;
    int32_t pixelsPerUnit = 32;

protected:
    void Start() override;
};

} // namespace skiff::host
