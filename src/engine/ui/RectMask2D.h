#pragma once
// RectMask2D: clips the graphics below its object (and the one on it) to its rectangle, without the
// stencil: the renderer cuts the drawing to the rectangle's bounds on the screen. Nested rectangle masks
// clip to the intersection of their rectangles. Scroll views use one on their viewport.

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <optional>
#include <vector>

namespace skiff::engine {

class Camera;
class Graphic;
struct FieldInfo;

class RectMask2D : public Component {
    SKIFF_COMPONENT(RectMask2D)
public:
    RectMask2D() = default;

    // Insets from the rectangle's edges (left, bottom, right, top) in design units; negative values
    // widen the clip.
    Vector4 Padding() const { return mPadding; }
    void SetPadding(Vector4 padding) { mPadding = padding; }

    // The screen rectangle (pixels, bottom-left origin) the mask lets through: the axis-aligned bounds
    // of its padded rectangle as seen through `camera`; a null camera means world units are screen
    // pixels (an overlay canvas).
    Rect ScreenClipRect(const Camera* camera) const;

    // The intersection of the clips of every rectangle mask in effect at or above the graphic's object
    // (enabled, active); none when no mask applies. An empty rectangle means nothing shows.
    static std::optional<Rect> ClipFor(const Graphic& graphic, const Camera* camera);

    static std::vector<FieldInfo> Fields();

private:
    Vector4 mPadding;
};

} // namespace skiff::engine
