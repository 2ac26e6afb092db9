// Camera lookup and the projections between world points and screen pixels.
#include "engine/ui/Camera.h"

#include "engine/loop/App.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/Transform.h"
#include "engine/object/World.h"
#include "engine/ui/UiSystem.h"

#include <cmath>

namespace skiff::engine {

namespace {

// Keeps perspective divisions finite for points in the camera's own plane.
constexpr float MIN_DEPTH = 1e-6f;

} // namespace

Camera* Camera::Main(World& world) {
    std::vector<Camera*> cameras = AllCameras(world);
    for (Camera* camera : cameras)
        if (camera->GetScreenObject().CompareTag(MAIN_CAMERA_TAG)) return camera;
    // The cameras come in the order they were enabled, so without a tagged one the earliest
    // enabled wins.
    return cameras.empty() ? nullptr : cameras.front();
}

std::vector<Camera*> Camera::AllCameras(World& world) { return UiSystem::Of(world.GetApp()).Cameras(); }

int Camera::PixelWidth() const { return GetApp().GetDevice().ScreenWidth(); }

int Camera::PixelHeight() const { return GetApp().GetDevice().ScreenHeight(); }

// Both sides are converted before dividing, since an integer division would turn 1920 by 1080 into
// 1.
float Camera::Aspect() const { return static_cast<float>(PixelWidth()) / static_cast<float>(PixelHeight()); }

// Divides the screen height by the height of the view in world units. On a 1080 pixel high screen,
// an orthographic size of 5 gives 1080 / 10 = 108 at any distance; a 60 degree field of view gives
// about 1080 / 1.155 = 935 at distance 1.
float Camera::PixelsPerUnit(float distance) const {
    const float height = static_cast<float>(PixelHeight());
    float viewHeight;
    if (mOrthographic) {
        viewHeight = 2 * mOrthographicSize;
    } else {
        viewHeight = 2 * std::fabs(distance) * std::tan(mFieldOfView * DEG_TO_RAD / 2);
    }
    // A size or distance of 0, or an infinite or NaN view height, would otherwise make the result
    // infinite, zero or NaN.
    if (!std::isfinite(viewHeight) || std::fabs(viewHeight) < MIN_DEPTH) viewHeight = MIN_DEPTH;
    return height / viewHeight;
}

float Camera::WorldUnitsPerPixel(float distance) const { return 1 / PixelsPerUnit(distance); }

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Transform& view = GetTransform();
    // Undoing the camera's position and rotation leaves local.z as the distance along its forward
    // axis; the transform's scale plays no part.
    const Vector3 local = view.Rotation().Inverse().Rotate(world - view.Position());
    const Vector2 centre{PixelWidth() / 2.0f, PixelHeight() / 2.0f};
    if (mOrthographic) {
        const float ppu = PixelsPerUnit(0);
        return {centre.x + local.x * ppu, centre.y + local.y * ppu, local.z};
    }
    if (std::fabs(local.z) < MIN_DEPTH) return {centre.x, centre.y, local.z};
    // Pixels per unit at depth 1; a point at depth z shrinks by 1 / z.
    const float focal = PixelsPerUnit(1);
    // A point behind the camera has a negative z, which mirrors x and y around the centre, so
    // callers must check the sign of z before using the position.
    return {centre.x + local.x / local.z * focal, centre.y + local.y / local.z * focal, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Transform& view = GetTransform();
    const Vector2 centre{PixelWidth() / 2.0f, PixelHeight() / 2.0f};
    Vector3 local;
    if (mOrthographic) {
        const float ppu = PixelsPerUnit(0);
        local = {(screen.x - centre.x) / ppu, (screen.y - centre.y) / ppu, screen.z};
    } else {
        const float focal = PixelsPerUnit(1);
        // Multiplying by z undoes the perspective division, so at z = 0 every pixel maps to the
        // camera's own position.
        local = {(screen.x - centre.x) * screen.z / focal, (screen.y - centre.y) * screen.z / focal, screen.z};
    }
    return view.Position() + view.Rotation().Rotate(local);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    const Transform& view = GetTransform();
    if (mOrthographic) return {ScreenToWorldPoint({screen.x, screen.y, 0}), view.Rotation().Rotate({0, 0, 1})};
    const Vector3 near = ScreenToWorldPoint({screen.x, screen.y, mNearClipPlane});
    const Vector3 direction = near - view.Position();
    const float length = direction.Length();
    // With a near plane distance of 0 the point coincides with the camera and gives no direction,
    // so the forward axis stands in.
    return {near, length > 0 ? direction / length : view.Rotation().Rotate({0, 0, 1})};
}

void Camera::OnEnable() { UiSystem::Of(GetApp()).Add(*this); }

void Camera::OnDisable() { UiSystem::Of(GetApp()).Remove(*this); }

} // namespace skiff::engine
