// The mesh under construction: vertex list, triangle list and the triangle-stream view of both.
#include "engine/ui/VertexHelper.h"

#include <stdexcept>
#include <string>

namespace skiff::engine {

namespace {

// Builds a mesh as a vertex list plus an index list, and converts that pair to and from a Mesh's
// separate channels and a flat triangle stream. Index lists handed in from outside pass through
// CheckIndices before anything is stored, AddTriangle checks its own three, and the quad and
// triangle-stream calls generate theirs from the current vertex count. Stored indices therefore
// stay inside mVertices, which GetUIVertexStream relies on when it looks vertices up unchecked.
// Vertices are removed only by Clear, which empties both lists.
void CheckIndices(std::span<const int32_t> indices, size_t vertexCount) {
    if (indices.size() % 3 != 0)
        throw std::invalid_argument("triangle list of " + std::to_string(indices.size()) +
                                    " indices is not a multiple of three");
    for (int32_t index : indices) {
        if (index < 0 || static_cast<size_t>(index) >= vertexCount)
            throw std::invalid_argument("triangle index " + std::to_string(index) + " outside " +
                                        std::to_string(vertexCount) + " vertices");
    }
}

template <typename T>
T ChannelAt(const std::vector<T>& channel, size_t i, T fallback) {
    // Decided per element, not per channel: a mesh with four vertices and two colours keeps those
    // two, and vertices 2 and 3 take the fallback.
    return i < channel.size() ? channel[i] : fallback;
}

} // namespace

VertexHelper::VertexHelper(const Mesh& mesh) {
    // The position array alone sets the vertex count. Other channels may be shorter, and surplus
    // entries in a longer one are not read.
    CheckIndices(mesh.triangles, mesh.vertices.size());
    const UIVertex defaults;
    mVertices.resize(mesh.vertices.size());
    for (size_t i = 0; i < mVertices.size(); ++i) {
        UIVertex& v = mVertices[i];
        v.position = mesh.vertices[i];
        v.normal = ChannelAt(mesh.normals, i, defaults.normal);
        v.tangent = ChannelAt(mesh.tangents, i, defaults.tangent);
        v.color = ChannelAt(mesh.colors, i, defaults.color);
        v.uv0 = ChannelAt(mesh.uv0, i, defaults.uv0);
        v.uv1 = ChannelAt(mesh.uv1, i, defaults.uv1);
        v.uv2 = ChannelAt(mesh.uv2, i, defaults.uv2);
        v.uv3 = ChannelAt(mesh.uv3, i, defaults.uv3);
    }
    // The helper starts empty, so mesh indices already match mVertices and need no offset, unlike
    // in the append methods.
    mIndices = mesh.triangles;
}

void VertexHelper::Clear() {
    // Both lists must go together, since an index left behind would point at a vertex that no
    // longer exists. Clearing a vector keeps its capacity, so a refill can reuse the memory.
    mVertices.clear();
    mIndices.clear();
}

// Hands out a copy, so an edit reaches the mesh only when it is written back with SetUIVertex.
void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i < 0 || i >= CurrentVertCount())
        throw std::out_of_range("vertex " + std::to_string(i) + " outside " + std::to_string(CurrentVertCount()) +
                                " vertices");
    vertex = mVertices[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i < 0 || i >= CurrentVertCount())
        throw std::out_of_range("vertex " + std::to_string(i) + " outside " + std::to_string(CurrentVertCount()) +
                                " vertices");
    mVertices[static_cast<size_t>(i)] = vertex;
}

void VertexHelper::AddVert(const UIVertex& vertex) { mVertices.push_back(vertex); }

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    // The normal, the tangent and the other three UV sets keep the defaults of UIVertex.
    UIVertex vertex;
    vertex.position = position;
    vertex.color = color;
    vertex.uv0 = uv0;
    mVertices.push_back(vertex);
}

void VertexHelper::AddTriangle(int index0, int index1, int index2) {
    // The vertices must be added first. All three indices are tested before the insert, so a bad
    // one leaves the list unchanged and its length a multiple of three.
    for (int index : {index0, index1, index2}) {
        if (index < 0 || index >= CurrentVertCount())
            throw std::out_of_range("triangle index " + std::to_string(index) + " outside " +
                                    std::to_string(CurrentVertCount()) + " vertices");
    }
    mIndices.insert(mIndices.end(), {index0, index1, index2});
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
    // Read before the insert, so it is the index of the quad's first vertex. With 8 vertices
    // present, the new triangles are (8, 9, 10) and (10, 11, 8).
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), quad.begin(), quad.end());
    mIndices.insert(mIndices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void VertexHelper::AddUIVertexQuads(std::span<const UIVertex> quads) {
    // Integer division drops an incomplete quad: 10 vertices give 2 quads, so 8 vertices are
    // copied and 12 indices written.
    const size_t quadCount = quads.size() / 4;
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), quads.begin(), quads.begin() + static_cast<ptrdiff_t>(4 * quadCount));
    const size_t firstIndex = mIndices.size();
    mIndices.resize(firstIndex + 6 * quadCount);
    // Taken after the resize, which may move the storage and would leave an earlier pointer
    // dangling.
    int32_t* index = mIndices.data() + firstIndex;
    for (int32_t q = 0; q < static_cast<int32_t>(quadCount); ++q, index += 6) {
        const int32_t v = start + 4 * q;
        index[0] = v;
        index[1] = v + 1;
        index[2] = v + 2;
        index[3] = v + 2;
        index[4] = v + 3;
        index[5] = v;
    }
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices) {
    // Indices are checked against the incoming vertices, not the helper's total: index 5 with four
    // incoming vertices is refused even if the helper already holds a hundred.
    CheckIndices(indices, vertices.size());
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
    mIndices.reserve(mIndices.size() + indices.size());
    // Shifts each index past the vertices already present: with 10 of them, 0, 1, 2 become 10, 11,
    // 12.
    for (int32_t index : indices) mIndices.push_back(start + index);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> stream) {
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), stream.begin(), stream.end());
    // A stream of 8 vertices forms 2 triangles from the first 6. The last two are stored without
    // an index, so GetUIVertexStream does not return them.
    const int32_t fullTriangles = static_cast<int32_t>(stream.size() / 3);
    mIndices.reserve(mIndices.size() + 3 * static_cast<size_t>(fullTriangles));
    for (int32_t i = 0; i < 3 * fullTriangles; ++i) mIndices.push_back(start + i);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(mIndices.size());
    // Shared corners are written out once per use, so a quad's 4 vertices become 6. Adding that
    // stream back after Clear keeps all 6 as separate vertices.
    for (int32_t index : mIndices) stream.push_back(mVertices[static_cast<size_t>(index)]);
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    // One pass over the vertices into presized channels: a mesh refilled at every rebuild keeps its
    // capacity, and each vertex is read once.
    const size_t count = mVertices.size();
    mesh.vertices.resize(count);
    mesh.normals.resize(count);
    mesh.tangents.resize(count);
    mesh.colors.resize(count);
    mesh.uv0.resize(count);
    mesh.uv1.resize(count);
    mesh.uv2.resize(count);
    mesh.uv3.resize(count);
    Vector3* positions = mesh.vertices.data();
    Vector3* normals = mesh.normals.data();
    Vector4* tangents = mesh.tangents.data();
    Color32* colors = mesh.colors.data();
    Vector2* uv0 = mesh.uv0.data();
    Vector2* uv1 = mesh.uv1.data();
    Vector2* uv2 = mesh.uv2.data();
    Vector2* uv3 = mesh.uv3.data();
    for (size_t i = 0; i < count; ++i) {
        const UIVertex& v = mVertices[i];
        positions[i] = v.position;
        normals[i] = v.normal;
        tangents[i] = v.tangent;
        colors[i] = v.color;
        uv0[i] = v.uv0;
        uv1[i] = v.uv1;
        uv2[i] = v.uv2;
        uv3[i] = v.uv3;
    }
    mesh.triangles = mIndices;
    // The loop above has just filled every channel from vertices that may hold other values than
    // the defaults.
    mesh.spareChannelsAtDefaults = false;
}

} // namespace skiff::engine
