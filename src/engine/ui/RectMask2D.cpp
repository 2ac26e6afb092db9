// The rectangle mask's clip on the screen; the renderer applies it as a scissor.
#include "engine/ui/RectMask2D.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

// Turns padded rectangles into screen bounds and intersects them up the hierarchy. ClipFor walks
// from the graphic's own transform to the root, asks each active mask for its ScreenClipRect
// through the same camera and narrows one running rectangle. No result is kept here between calls.
Rect RectMask2D::ScreenClipRect(const Camera* camera) const {
    auto* rectTransform = dynamic_cast<RectTransform*>(&GetTransform());
    Rect local = rectTransform != nullptr ? rectTransform->GetRect() : Rect{};
    local.x += mPadding.x;
    local.y += mPadding.y;
    // Left and right padding both come off the width, which stops at zero: 100 wide with insets 60
    // and 50 gives 0, not -10.
    local.width = std::max(0.0f, local.width - mPadding.x - mPadding.z);
    local.height = std::max(0.0f, local.height - mPadding.y - mPadding.w);
    Matrix4x4 toWorld = GetTransform().LocalToWorldMatrix();
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    // A rotation can make any corner the outermost, so all four are measured: a 100 by 100 square
    // turned 45 degrees has bounds about 141 wide.
    for (Vector2 corner : {local.Min(), Vector2{local.xMax(), local.y}, local.Max(), Vector2{local.x, local.yMax()}}) {
        Vector3 world = toWorld.MultiplyPoint({corner.x, corner.y, 0});
        Vector3 screen = camera != nullptr ? camera->WorldToScreenPoint(world) : world;
        minX = std::min(minX, screen.x);
        minY = std::min(minY, screen.y);
        maxX = std::max(maxX, screen.x);
        maxY = std::max(maxY, screen.y);
    }
    if (!std::isfinite(minX) || !std::isfinite(minY) || !std::isfinite(maxX) || !std::isfinite(maxY)) return Rect{};
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

std::optional<Rect> RectMask2D::ClipFor(const Graphic& graphic, const Camera* camera) {
    std::optional<Rect> clip;
    for (Transform* at = &graphic.GetTransform(); at != nullptr; at = at->Parent()) {
        for (RectMask2D* mask : at->GetScreenObject().GetComponents<RectMask2D>()) {
            if (!mask->IsActiveAndEnabled()) continue;
            Rect rect = mask->ScreenClipRect(camera);
            if (!clip) {
                clip = rect;
                continue;
            }
            float x0 = std::max(clip->x, rect.x), y0 = std::max(clip->y, rect.y);
            float x1 = std::min(clip->xMax(), rect.xMax()), y1 = std::min(clip->yMax(), rect.yMax());
            // Masks that don't overlap leave an empty rectangle, not an empty optional, which
            // would mean no clipping: spans 0 to 10 and 20 to 30 give x0 = 20, x1 = 10 and width
            // 0.
            clip = Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
        }
    }
    return clip;
}

std::vector<FieldInfo> RectMask2D::Fields() { return {Field("padding", &RectMask2D::mPadding)}; }

} // namespace skiff::engine
