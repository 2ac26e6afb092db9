#pragma once
// Direct writing of quad meshes, for graphics that rebuild many quads every frame: the channels a
// renderer reads are sized and given their defaults once, so a frame writes only positions, colours and
// texture coordinates.

#include "engine/base/Math.h"
#include "engine/ui/Mesh.h"
#include "engine/ui/UIVertex.h"

#include <algorithm>
#include <cstdint>

namespace skiff::engine {

// Sizes every channel to `quads` quads (four vertices, two triangles each, as VertexHelper lays quads);
// the channels beyond position, colour and uv0 hold the vertex defaults.
inline void ResizeQuadMesh(Mesh& mesh, size_t quads) {
    const size_t vertices = 4 * quads;
    const UIVertex defaults;
    // A mesh last filled through the vertex helper may carry other spare channels (a modifier that has
    // gone since), so the shortcut holds only after a fill of this kind.
    if (mesh.spareChannelsAtDefaults && mesh.vertices.size() == vertices && mesh.triangles.size() == 6 * quads) return;
    mesh.spareChannelsAtDefaults = true;
    mesh.vertices.resize(vertices);
    mesh.colors.resize(vertices);
    mesh.uv0.resize(vertices);
    mesh.normals.assign(vertices, defaults.normal);
    mesh.tangents.assign(vertices, defaults.tangent);
    mesh.uv1.assign(vertices, defaults.uv1);
    mesh.uv2.assign(vertices, defaults.uv2);
    mesh.uv3.assign(vertices, defaults.uv3);
    mesh.triangles.resize(6 * quads);
    for (size_t q = 0; q < quads; ++q) {
        const auto v = static_cast<int32_t>(4 * q);
        int32_t* index = mesh.triangles.data() + 6 * q;
        index[0] = v;
        index[1] = v + 1;
        index[2] = v + 2;
        index[3] = v + 2;
        index[4] = v + 3;
        index[5] = v;
    }
}

// A colour as a mesh stores it, rounded to the nearest step; cheaper than Color32::From in a loop.
inline Color32 QuadColor(Color color) {
    auto channel = [](float value) { return static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return Color32{channel(color.r), channel(color.g), channel(color.b), channel(color.a)};
}

} // namespace skiff::engine
