// Canvas nesting, drawing order, scale and the screen layout of root canvases.
#include "engine/ui/Canvas.h"

#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/UiSystem.h"

#include <cmath>

namespace skiff::engine {

// Climbs from the object, or from its parent, and returns the first enabled canvas. Disabled
// canvases are passed over, so disabling a nested canvas hands its children to the next one up.
Canvas* Canvas::FindEnclosing(const ScreenObject& object, bool includeSelf) {
    for (const ScreenObject* node = includeSelf ? &object : object.Parent(); node != nullptr; node = node->Parent())
        for (Canvas* canvas : node->GetComponents<Canvas>())
            if (canvas->Enabled()) return canvas;
    return nullptr;
}

void Canvas::SetRenderMode(RenderMode mode) {
    mRenderMode = mode;
    UpdateScreenLayout();
}

void Canvas::SetWorldCamera(Camera* camera) {
    mWorldCamera = camera;
    UpdateScreenLayout();
}

Camera* Canvas::ViewingCamera() const {
    // A nested canvas is seen the way its root is drawn.
    const Canvas* root = RootCanvas();
    Camera* camera = root->WorldCamera();
    // A disabled camera counts as none: camera mode then yields null, while world space falls back
    // to the main camera.
    if (camera != nullptr && !camera->IsActiveAndEnabled()) camera = nullptr;
    switch (root->GetRenderMode()) {
    case RenderMode::ScreenSpaceOverlay: return nullptr;
    case RenderMode::ScreenSpaceCamera: return camera;
    case RenderMode::WorldSpace: return camera != nullptr ? camera : Camera::Main(GetWorld());
    }
    return nullptr;
}

void Canvas::SetPlaneDistance(float distance) {
    mPlaneDistance = distance;
    UpdateScreenLayout();
}

// ---- Nesting ----

bool Canvas::IsRootCanvas() const { return ParentCanvas() == nullptr; }

Canvas* Canvas::RootCanvas() const {
    const Canvas* root = this;
    while (Canvas* parent = root->ParentCanvas()) root = parent;
    return const_cast<Canvas*>(root);
}

// Climbs until a canvas overrides sorting or has no parent. For root A, nested B with the override
// and C inside B, C sorts with B; without the override on B, both sort with A.
Canvas* Canvas::SortingCanvas() const {
    const Canvas* canvas = this;
    while (!canvas->mOverrideSorting) {
        Canvas* parent = canvas->ParentCanvas();
        if (parent == nullptr) break;
        canvas = parent;
    }
    return const_cast<Canvas*>(canvas);
}

int Canvas::SortingOrder() const { return SortingCanvas()->mSortingOrder; }

// The order is stored on this canvas, but SortingOrder reads it from the sorting canvas. On a
// nested canvas without the override it therefore has no effect until the override is set.
void Canvas::SetSortingOrder(int order) {
    if (order == mSortingOrder) return;
    mSortingOrder = order;
    // The UI system keeps the canvases in drawing order until the tree's structure changes.
    if (IsAttached()) GetWorld().NoteStructureChange();
}

void Canvas::SetOverrideSorting(bool value) {
    if (value == mOverrideSorting) return;
    mOverrideSorting = value;
    if (IsAttached()) GetWorld().NoteStructureChange();
}

// ---- Scale ----

float Canvas::ScaleFactor() const { return RootCanvas()->mScaleFactor; }

// Zero, negative and non-finite factors are ignored because the layout divides by the factor.
// ScaleFactor reads the root's value, so one set on a nested canvas is kept but unused while it
// stays nested.
void Canvas::SetScaleFactor(float factor) {
    if (!std::isfinite(factor) || factor <= 0) return;
    mScaleFactor = factor;
    UpdateScreenLayout();
}

float Canvas::ReferencePixelsPerUnit() const { return RootCanvas()->mReferencePixelsPerUnit; }

void Canvas::SetReferencePixelsPerUnit(float value) {
    if (std::isfinite(value) && value > 0) mReferencePixelsPerUnit = value;
}

// ---- Screen layout ----

void Canvas::UpdateScreenLayout() {
    // Only an active root canvas in a screen mode is placed here. A world space canvas keeps its
    // transform, so switching to that mode leaves it where the last layout put it.
    if (!IsActiveAndEnabled() || mRenderMode == RenderMode::WorldSpace || !IsRootCanvas()) return;
    RectTransform* rect = GetScreenObject().GetRectTransform();
    if (rect == nullptr) return;
    const Vector2 screen = UiSystem::Of(GetApp()).ScreenSize();
    rect->SetAnchorMin({0, 0});
    rect->SetAnchorMax({0, 0});
    rect->SetPivot({0.5f, 0.5f});
    // The size is divided by the factor that the local scale multiplies back in: a 1920 by 1080
    // screen at factor 2 gives a 960 by 540 rectangle, drawn at twice its size.
    rect->SetSizeDelta(screen / mScaleFactor);

    Camera* camera = mRenderMode == RenderMode::ScreenSpaceCamera ? mWorldCamera.Get() : nullptr;
    if (camera != nullptr && camera->IsActiveAndEnabled()) {
        const Transform& view = camera->GetTransform();
        // Sizes the canvas to fill the camera's view at the plane distance. With orthographic size
        // 5, factor 1 and 1080 pixels of height, the scale is 10 / 1080, so 1080 canvas units span
        // the view's 10 world units.
        const float scale = mScaleFactor * camera->WorldUnitsPerPixel(mPlaneDistance);
        rect->SetLocalScale({scale, scale, 1});
        rect->SetRotation(view.Rotation());
        rect->SetPosition(view.Position() + view.Rotation().Rotate({0, 0, mPlaneDistance}));
    } else {
        // Overlay mode uses one world unit per pixel with the centre at half the screen. Camera
        // mode without an active camera is laid out the same way.
        rect->SetLocalScale({mScaleFactor, mScaleFactor, 1});
        rect->SetRotation(Quaternion::Identity());
        rect->SetPosition({screen.x / 2, screen.y / 2, 0});
    }
}

void Canvas::OnEnable() {
    // A canvas lays out UI rectangles, so its object needs one; adding it replaces a plain transform.
    if (GetScreenObject().GetRectTransform() == nullptr) GetScreenObject().AddComponent<RectTransform>();
    UiSystem::Of(GetApp()).Add(*this);
    // Setters called while the canvas was disabled skipped the layout, so it is brought up to date
    // here, after the rectangle it needs has been added.
    UpdateScreenLayout();
}

void Canvas::OnDisable() { UiSystem::Of(GetApp()).Remove(*this); }

} // namespace skiff::engine
