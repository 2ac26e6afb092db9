#pragma once
// UIVertex: one vertex of a canvas mesh, with the spare channels (normal, tangent, uv1 to uv3) that mesh
// modifiers use to hand extra values to a shader.

#include "engine/base/Math.h"

namespace skiff::engine {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color;
    Vector2 uv0;
    Vector2 uv1;
    Vector2 uv2;
    Vector2 uv3;

    bool operator==(const UIVertex&) const = default;
};

} // namespace skiff::engine
