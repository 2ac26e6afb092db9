#pragma once
// Conversions between screen points (pixels, origin at the bottom-left) and points on a UI rectangle's
// plane. `camera` is the camera that draws the rectangle: nullptr for a screen-space overlay canvas, whose
// world units are screen pixels seen straight along +z.

#include "engine/base/Math.h"

namespace skiff::engine {

class Camera;
class RectTransform;

class RectTransformUtility {
public:
    // The world point where the screen point's ray meets the rectangle's plane. Returns false, leaving
    // `worldPoint` unchanged, when the ray runs parallel to the plane or (through a camera) meets it
    // behind the camera.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector3& worldPoint);
    // The same point in the rectangle's local space (origin at its pivot).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint, const Camera* camera,
                                                   Vector2& localPoint);
    // Whether the screen point falls inside the rectangle.
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* camera);
    // A world point's screen position through the camera (nullptr: the point's x and y as they are).
    static Vector2 WorldToScreenPoint(const Camera* camera, Vector3 worldPoint);
};

} // namespace skiff::engine
