#pragma once
// Canvas: the root of a tree of UI graphics drawn together. A root canvas in screen-space mode covers the
// screen; nested canvases draw with their root unless they override the sorting order.
//
// Coordinates: world units of a screen-space overlay canvas are screen pixels with the origin at the
// bottom-left corner of the screen. The canvas's own rectangle is in design units: its size is the screen
// size divided by the scale factor, its local scale is the scale factor and its pivot (the centre) sits at
// the screen's centre, so a design unit spans `ScaleFactor()` pixels. A camera-mode canvas is laid out
// the same way in design units, then placed `PlaneDistance()` in front of its camera and scaled so that it
// fills the camera's view.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <string>

namespace skiff::engine {

class Camera;
class ComponentRegistry;
class RectTransform;
class ScreenObject;

// The vertex channels beyond position, colour and uv0 that a canvas hands to its shaders; renderers
// drop the others. Combine with |.
struct AdditionalCanvasShaderChannels {
    enum : uint32_t {
        None = 0,
        TexCoord1 = 1u << 0,
        TexCoord2 = 1u << 1,
        TexCoord3 = 1u << 2,
        Normal = 1u << 3,
        Tangent = 1u << 4,
    };
};

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

class Canvas : public Component {
    SKIFF_COMPONENT(Canvas)
public:
    Canvas() = default;

    // The nearest enabled canvas on an active object at or above `object` (above only, without
    // includeSelf); nullptr when there is none.
    static Canvas* FindEnclosing(const ScreenObject& object, bool includeSelf = true);

    RenderMode GetRenderMode() const { return mRenderMode; }
    void SetRenderMode(RenderMode mode);
    // The camera of a camera-mode canvas (nullptr: the canvas behaves as an overlay) or of a world-space
    // canvas (for pointer events).
    Camera* WorldCamera() const { return mWorldCamera.Get(); }
    void SetWorldCamera(Camera* camera);
    // The camera through which screen points meet this canvas's rectangles, as its root canvas is drawn:
    // nullptr for an overlay (and for a camera-mode canvas without an active camera, which behaves as
    // one); a world-space canvas without a camera is seen through the main camera.
    Camera* ViewingCamera() const;
    float PlaneDistance() const { return mPlaneDistance; }
    void SetPlaneDistance(float distance);

    // ---- Nesting ----
    // No enabled canvas above this one.
    bool IsRootCanvas() const;
    // The outermost enabled canvas at or above this one (this one when it is a root).
    Canvas* RootCanvas() const;
    // The enclosing canvas above this one, or nullptr for a root.
    Canvas* ParentCanvas() const { return FindEnclosing(GetScreenObject(), false); }
    // The canvas whose drawing batch this one's graphics join: this one when it is a root or overrides
    // the sorting, otherwise the sorting canvas of its parent canvas.
    Canvas* SortingCanvas() const;

    // ---- Drawing order ----
    // The order the canvas draws at: its own for a root or an overriding canvas, else its parent's.
    // Higher orders draw on top.
    int SortingOrder() const;
    // The value stored on this canvas, whether or not it is in effect.
    int OwnSortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order);
    bool OverrideSorting() const { return mOverrideSorting; }
    void SetOverrideSorting(bool value);
    const std::string& SortingLayerName() const { return mSortingLayerName; }
    void SetSortingLayerName(std::string name) { mSortingLayerName = std::move(name); }

    // ---- Scale ----
    // Screen pixels per design unit. A nested canvas reports its root's.
    float ScaleFactor() const;
    // Values that are not finite or not above zero are ignored. A root screen-space canvas is laid out
    // again at once.
    void SetScaleFactor(float factor);
    // Sprite pixels per design unit at a sprite's own pixels-per-unit of this value (used by native
    // sizes). A nested canvas reports its root's.
    float ReferencePixelsPerUnit() const;
    void SetReferencePixelsPerUnit(float value);

    uint32_t AdditionalShaderChannels() const { return mAdditionalShaderChannels; }
    void SetAdditionalShaderChannels(uint32_t flags) { mAdditionalShaderChannels = flags; }

    // Lays out a root screen-space canvas over the screen (see the file comment); other canvases are
    // left alone. The UI system calls it every layout pass; callers may call it to see a screen or scale
    // change at once.
    void UpdateScreenLayout();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend void RegisterUiComponents(ComponentRegistry& registry);

    RenderMode mRenderMode = RenderMode::ScreenSpaceOverlay;
    Ref<Camera> mWorldCamera;
    float mPlaneDistance = 100;
    int mSortingOrder = 0;
    bool mOverrideSorting = false;
    std::string mSortingLayerName = "Default";
    float mScaleFactor = 1;
    float mReferencePixelsPerUnit = 100;
    uint32_t mAdditionalShaderChannels = AdditionalCanvasShaderChannels::None;
};

} // namespace skiff::engine
