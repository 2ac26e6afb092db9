#pragma once
// VertexHelper: the mesh under construction that a graphic fills and its mesh modifiers rewrite, as a list
// of UI vertices and a triangle list, with the triangle-stream view the modifiers read and write.
//
// Conventions: a quad is four vertices in the order top-left, top-right, bottom-right, bottom-left, drawn
// as the triangles (0, 1, 2) and (2, 3, 0). Read as a stream, quad q gives the six vertices top-left,
// top-right, bottom-right, bottom-right, bottom-left, top-left: stream vertices 6q, 6q + 1, 6q + 2 are
// vertices 4q, 4q + 1, 4q + 2, stream vertex 6q + 4 is vertex 4q + 3, and 6q + 3 and 6q + 5 repeat 6q + 2
// and 6q.

#include "engine/ui/Mesh.h"
#include "engine/ui/UIVertex.h"

#include <cstdint>
#include <span>
#include <vector>

namespace skiff::engine {

class VertexHelper {
public:
    VertexHelper() = default;
    // Reads the vertices and triangles of a mesh; channels the mesh lacks (an array shorter than its
    // vertices) read as the defaults of UIVertex. Throws std::invalid_argument when a triangle index
    // lies outside the mesh's vertices, or the index count is not a multiple of three.
    explicit VertexHelper(const Mesh& mesh);

    void Clear();
    int CurrentVertCount() const { return static_cast<int>(mVertices.size()); }
    int CurrentIndexCount() const { return static_cast<int>(mIndices.size()); }

    // Read or replace vertex i. Throws std::out_of_range when i is not below CurrentVertCount().
    void PopulateUIVertex(UIVertex& vertex, int i) const;
    void SetUIVertex(const UIVertex& vertex, int i);

    void AddVert(const UIVertex& vertex);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    // Throws std::out_of_range when an index is not below CurrentVertCount().
    void AddTriangle(int index0, int index1, int index2);
    // Four vertices (top-left, top-right, bottom-right, bottom-left) and their two triangles.
    void AddUIVertexQuad(std::span<const UIVertex, 4> quad);
    // Many quads at once, four vertices each as AddUIVertexQuad takes them; a trailing group of fewer
    // than four vertices is ignored.
    void AddUIVertexQuads(std::span<const UIVertex> quads);
    // Appends vertices and a triangle list whose indices count from the first appended vertex.
    // Throws as the constructor does for bad indices; nothing is appended then.
    void AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices);
    // Appends a triangle stream: every vertex is added, and each full group of three forms a triangle
    // (a trailing one or two vertices form none).
    void AddUIVertexTriangleStream(std::span<const UIVertex> stream);

    // Replaces stream's contents with one vertex per triangle index, in index order.
    void GetUIVertexStream(std::vector<UIVertex>& stream) const;

    // Replaces every channel and the triangles of mesh with this helper's contents.
    void FillMesh(Mesh& mesh) const;

private:
    std::vector<UIVertex> mVertices;
    std::vector<int32_t> mIndices;
};

} // namespace skiff::engine
