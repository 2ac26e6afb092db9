// Screen rays against rectangle planes.
#include "engine/ui/RectTransformUtility.h"

#include "engine/object/RectTransform.h"
#include "engine/ui/Camera.h"

#include <cmath>

namespace skiff::engine {

namespace {

float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

} // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector3& worldPoint) {
    Ray ray;
    if (camera != nullptr) {
        ray = camera->ScreenPointToRay(screenPoint);
    } else {
        ray = {{screenPoint.x, screenPoint.y, 0}, {0, 0, 1}};
    }
    const Vector3 normal = rect.Rotation().Rotate({0, 0, 1});
    const float facing = Dot(ray.direction, normal);
    if (std::fabs(facing) < 1e-6f) return false;
    const float distance = Dot(rect.Position() - ray.origin, normal) / facing;
    // Without a camera the screen is a projection along z, not a ray, so points behind z = 0 count.
    if (camera != nullptr && distance < 0) return false;
    worldPoint = ray.origin + ray.direction * distance;
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const Camera* camera, Vector2& localPoint) {
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, camera, world)) return false;
    localPoint = rect.InverseTransformPoint(world).XY();
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const Camera* camera) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, camera, local)) return false;
    // Lower edges in, upper edges out, so a point on the border of two touching rectangles hits one.
    return rect.GetRect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* camera, Vector3 worldPoint) {
    if (camera == nullptr) return worldPoint.XY();
    return camera->WorldToScreenPoint(worldPoint).XY();
}

} // namespace skiff::engine
