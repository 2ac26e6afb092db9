#pragma once
// Mesh: the geometry a canvas graphic hands to the renderer, one array per vertex channel plus a triangle
// list of indices into them.

#include "engine/base/Math.h"

#include <cstdint>
#include <vector>

namespace skiff::engine {

struct Mesh {
    std::vector<Vector3> vertices;
    std::vector<Vector3> normals;
    std::vector<Vector4> tangents;
    std::vector<Color32> colors;
    std::vector<Vector2> uv0;
    std::vector<Vector2> uv1;
    std::vector<Vector2> uv2;
    std::vector<Vector2> uv3;
    // Three indices per triangle, each below vertices.size().
    std::vector<int32_t> triangles;
    // Set by fills that leave normal, tangent and uv1 to uv3 at their defaults, so the next such fill
    // need not write them again; any other fill clears it.
    bool spareChannelsAtDefaults = false;

    void Clear() {
        vertices.clear();
        normals.clear();
        tangents.clear();
        colors.clear();
        uv0.clear();
        uv1.clear();
        uv2.clear();
        uv3.clear();
        triangles.clear();
        spareChannelsAtDefaults = false;
    }
};

} // namespace skiff::engine
