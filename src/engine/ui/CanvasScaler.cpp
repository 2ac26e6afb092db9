// Scale factors from the screen size or density, applied to the root canvas.
#include "engine/ui/CanvasScaler.h"

#include "engine/loop/App.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {

// Infinity and NaN fail here as well as zero and negatives, so a value that passes can be divided
// by or given to log2.
bool Positive(float value) { return std::isfinite(value) && value > 0; }

// Dividing a dpi by this gives pixels per unit: at 96 dpi a point is 96 / 72 = 1.33 pixels.
float UnitsPerInch(CanvasScaler::Unit unit) {
    switch (unit) {
    case CanvasScaler::Unit::Centimeters: return 2.54f;
    case CanvasScaler::Unit::Millimeters: return 25.4f;
    case CanvasScaler::Unit::Inches: return 1;
    case CanvasScaler::Unit::Points: return 72;
    case CanvasScaler::Unit::Picas: return 6;
    }
    return 1;
}

} // namespace

float CanvasScaler::ComputeScaleFactor(Vector2 screenSize, float screenDpi) const {
    float scale = 1;
    switch (mUiScaleMode) {
    case UiScaleMode::ConstantPixelSize: scale = mScaleFactor; break;
    case UiScaleMode::ScaleWithScreenSize: {
        // A zero side would divide by zero below or send log2 to minus infinity.
        if (!Positive(mReferenceResolution.x) || !Positive(mReferenceResolution.y) || !Positive(screenSize.x) ||
            !Positive(screenSize.y))
            return 1;
        const float widthRatio = screenSize.x / mReferenceResolution.x;
        const float heightRatio = screenSize.y / mReferenceResolution.y;
        switch (mScreenMatchMode) {
        case ScreenMatchMode::MatchWidthOrHeight: {
            // Log space, so that doubling one side and halving the other cancel out at match 0.5.
            const float match = std::clamp(std::isfinite(mMatchWidthOrHeight) ? mMatchWidthOrHeight : 0, 0.0f, 1.0f);
            // A 1600x600 screen against 800x600 has ratios 2 and 1; at match 0.5 the logs 1 and 0
            // meet at 0.5, giving 2 ^ 0.5 = 1.41.
            scale = std::exp2(Lerp(std::log2(widthRatio), std::log2(heightRatio), match));
            break;
        }
        case ScreenMatchMode::Expand: scale = std::min(widthRatio, heightRatio); break;
        case ScreenMatchMode::Shrink: scale = std::max(widthRatio, heightRatio); break;
        }
        break;
    }
    case UiScaleMode::ConstantPhysicalSize: {
        const float dpi = Positive(screenDpi) ? screenDpi : mFallbackScreenDpi;
        scale = dpi / UnitsPerInch(mPhysicalUnit);
        break;
    }
    }
    // Also catches a bad factor or fallback dpi, which the setters store unchecked.
    return Positive(scale) ? scale : 1;
}

void CanvasScaler::Handle() {
    if (!IsActiveAndEnabled()) return;
    Canvas* canvas = GetComponent<Canvas>();
    // A nested canvas reports its root's scale, so a factor stored on it would have no effect.
    if (canvas == nullptr || !canvas->Enabled() || !canvas->IsRootCanvas() ||
        canvas->GetRenderMode() == RenderMode::WorldSpace)
        return;
    UiSystem& ui = UiSystem::Of(GetApp());
    canvas->SetScaleFactor(ComputeScaleFactor(ui.ScreenSize(), GetApp().GetDevice().ScreenDpi()));
    float pixelsPerUnit = mReferencePixelsPerUnit;
    // Restates the reference in the physical unit: 100 with points and a sprite dpi of 96 becomes
    // 100 * 72 / 96 = 75.
    if (mUiScaleMode == UiScaleMode::ConstantPhysicalSize && Positive(mDefaultSpriteDpi))
        pixelsPerUnit = mReferencePixelsPerUnit * UnitsPerInch(mPhysicalUnit) / mDefaultSpriteDpi;
    canvas->SetReferencePixelsPerUnit(pixelsPerUnit);
}

void CanvasScaler::OnEnable() {
    UiSystem::Of(GetApp()).Add(*this);
    // Applied at once, so the canvas need not wait for the next layout pass to get its scale.
    Handle();
}

void CanvasScaler::OnDisable() {
    UiSystem::Of(GetApp()).Remove(*this);
    // Without a scaler the canvas goes back to drawing one design unit per pixel.
    if (Canvas* canvas = GetComponent<Canvas>()) {
        // These are Canvas's own defaults, not values remembered from before the scaler was
        // enabled.
        canvas->SetScaleFactor(1);
        canvas->SetReferencePixelsPerUnit(100);
    }
}

} // namespace skiff::engine
