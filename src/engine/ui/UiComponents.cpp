// The UI component types by template name, with their fields.
#include "engine/ui/UiComponents.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/Renderer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace skiff::engine {

// Tells the registry which UI component types exist and which of their fields a template may name.
// Each entry pairs a template string with a pointer to the member that holds the value. Canvas,
// CanvasScaler, GraphicRaycaster and Camera have their lists written out here, DropdownItem has an
// empty one, and the remaining types supply theirs through a static Fields().
void RegisterUiComponents(ComponentRegistry& registry) {
    registry.Register<Canvas>({
        Field("renderMode", &Canvas::mRenderMode),
        Field("worldCamera", &Canvas::mWorldCamera),
        Field("planeDistance", &Canvas::mPlaneDistance),
        Field("sortingOrder", &Canvas::mSortingOrder),
        Field("overrideSorting", &Canvas::mOverrideSorting),
        Field("sortingLayerName", &Canvas::mSortingLayerName),
        Field("scaleFactor", &Canvas::mScaleFactor),
        Field("referencePixelsPerUnit", &Canvas::mReferencePixelsPerUnit),
        Field("additionalShaderChannels", &Canvas::mAdditionalShaderChannels),
    });
    // The strings are independent of the member names: "fallbackScreenDPI" is bound to
    // mFallbackScreenDpi, so renaming a member leaves templates alone, while changing a string
    // does not. The "scaleFactor" and "referencePixelsPerUnit" here are the scaler's own members,
    // apart from the canvas fields of the same names.
    registry.Register<CanvasScaler>({
        Field("uiScaleMode", &CanvasScaler::mUiScaleMode),
        Field("scaleFactor", &CanvasScaler::mScaleFactor),
        Field("referencePixelsPerUnit", &CanvasScaler::mReferencePixelsPerUnit),
        Field("referenceResolution", &CanvasScaler::mReferenceResolution),
        Field("screenMatchMode", &CanvasScaler::mScreenMatchMode),
        Field("matchWidthOrHeight", &CanvasScaler::mMatchWidthOrHeight),
        Field("physicalUnit", &CanvasScaler::mPhysicalUnit),
        Field("fallbackScreenDPI", &CanvasScaler::mFallbackScreenDpi),
        Field("defaultSpriteDPI", &CanvasScaler::mDefaultSpriteDpi),
    });
    registry.Register<GraphicRaycaster>({Field("ignoreReversedGraphics", &GraphicRaycaster::mIgnoreReversedGraphics)});
    registry.Register<Image>(Image::Fields());
    registry.Register<RawImage>(RawImage::Fields());
    registry.Register<Text>(Text::Fields());
    registry.Register<Slider>(Slider::Fields());
    // Covers isOn, interactable and graphic; the onValueChanged listeners are not a field and have
    // to be added in code.
    registry.Register<Toggle>(Toggle::Fields());
    registry.Register<InputField>(InputField::Fields());
    registry.Register<Dropdown>(Dropdown::Fields());
    // No fields to set, but the type still has to be registered to be known to the registry.
    registry.Register<DropdownItem>({});
    registry.Register<ScrollView>(ScrollView::Fields());
    // The sizes for both projections are listed, whichever one "orthographic" selects.
    registry.Register<Camera>({
        Field("orthographic", &Camera::mOrthographic),
        Field("orthographicSize", &Camera::mOrthographicSize),
        Field("fieldOfView", &Camera::mFieldOfView),
        Field("nearClipPlane", &Camera::mNearClipPlane),
        Field("farClipPlane", &Camera::mFarClipPlane),
        Field("depth", &Camera::mDepth),
    });
    registry.Register<Renderer>(Renderer::Fields());
    registry.Register<Mask>(Mask::Fields());
    registry.Register<RectMask2D>(RectMask2D::Fields());
}

} // namespace skiff::engine
