#pragma once
// CanvasScaler: sets the scale factor of the root canvas on its object from the screen, once when it is
// enabled and then at every UI layout pass, so the UI keeps its design size across screens.
//
// ScaleWithScreenSize with MatchWidthOrHeight interpolates between matching the width (0) and the height
// (1) in log space: scale = 2 ^ lerp(log2(screenW / refW), log2(screenH / refH), match). Expand takes the
// smaller ratio (the whole reference stays visible), Shrink the larger (the reference fills the screen).

#include "engine/base/Math.h"
#include "engine/object/Component.h"

namespace skiff::engine {

class Canvas;
class ComponentRegistry;

class CanvasScaler : public Component {
    SKIFF_COMPONENT(CanvasScaler)
public:
    enum class UiScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    CanvasScaler() = default;

    UiScaleMode GetUiScaleMode() const { return mUiScaleMode; }
    void SetUiScaleMode(UiScaleMode mode) { mUiScaleMode = mode; }

    // ConstantPixelSize: the scale factor applied as it is.
    float ScaleFactor() const { return mScaleFactor; }
    void SetScaleFactor(float factor) { mScaleFactor = factor; }
    float ReferencePixelsPerUnit() const { return mReferencePixelsPerUnit; }
    void SetReferencePixelsPerUnit(float value) { mReferencePixelsPerUnit = value; }

    // ScaleWithScreenSize.
    Vector2 ReferenceResolution() const { return mReferenceResolution; }
    void SetReferenceResolution(Vector2 resolution) { mReferenceResolution = resolution; }
    ScreenMatchMode GetScreenMatchMode() const { return mScreenMatchMode; }
    void SetScreenMatchMode(ScreenMatchMode mode) { mScreenMatchMode = mode; }
    // 0 matches the width, 1 the height; clamped to [0, 1] when used.
    float MatchWidthOrHeight() const { return mMatchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { mMatchWidthOrHeight = match; }

    // ConstantPhysicalSize.
    Unit PhysicalUnit() const { return mPhysicalUnit; }
    void SetPhysicalUnit(Unit unit) { mPhysicalUnit = unit; }
    float FallbackScreenDpi() const { return mFallbackScreenDpi; }
    void SetFallbackScreenDpi(float dpi) { mFallbackScreenDpi = dpi; }
    float DefaultSpriteDpi() const { return mDefaultSpriteDpi; }
    void SetDefaultSpriteDpi(float dpi) { mDefaultSpriteDpi = dpi; }

    // The scale factor the current mode gives for a screen of this size and density. Degenerate inputs (a
    // zero reference side, say) give 1.
    float ComputeScaleFactor(Vector2 screenSize, float screenDpi) const;

    // Applies the scale to the root canvas on this object (nothing for a nested or a world-space canvas,
    // or without a canvas). The UI system calls it every layout pass.
    void Handle();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents(ComponentRegistry& registry);

    UiScaleMode mUiScaleMode = UiScaleMode::ConstantPixelSize;
    float mScaleFactor = 1;
    float mReferencePixelsPerUnit = 100;
    Vector2 mReferenceResolution{800, 600};
    ScreenMatchMode mScreenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float mMatchWidthOrHeight = 0;
    Unit mPhysicalUnit = Unit::Points;
    float mFallbackScreenDpi = 96;
    float mDefaultSpriteDpi = 96;
};

} // namespace skiff::engine
