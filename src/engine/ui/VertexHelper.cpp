// The mesh under construction: vertex list, triangle list and the triangle-stream view of both.
#include "engine/ui/VertexHelper.h"

#include <stdexcept>
#include <string>

namespace skiff::engine {

namespace {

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
    return i < channel.size() ? channel[i] : fallback;
}

} // namespace

VertexHelper::VertexHelper(const Mesh& mesh) {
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
    mIndices = mesh.triangles;
}

void VertexHelper::Clear() {
    mVertices.clear();
    mIndices.clear();
}

void VertexHelper::PopulateUIVertex(UIVertex& vertex, int i) const {
    if (i < 0 || i >= CurrentVertCount())
        throw std::out_of_range("vertex " + std::to_string(i) + " outside " +
                                std::to_string(CurrentVertCount()) + " vertices");
    vertex = mVertices[static_cast<size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& vertex, int i) {
    if (i < 0 || i >= CurrentVertCount())
        throw std::out_of_range("vertex " + std::to_string(i) + " outside " +
                                std::to_string(CurrentVertCount()) + " vertices");
    mVertices[static_cast<size_t>(i)] = vertex;
}

void VertexHelper::AddVert(const UIVertex& vertex) {
    mVertices.push_back(vertex);
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    UIVertex vertex;
    vertex.position = position;
    vertex.color = color;
    vertex.uv0 = uv0;
    mVertices.push_back(vertex);
}

void VertexHelper::AddTriangle(int index0, int index1, int index2) {
    for (int index : {index0, index1, index2}) {
        if (index < 0 || index >= CurrentVertCount())
            throw std::out_of_range("triangle index " + std::to_string(index) + " outside " +
                                    std::to_string(CurrentVertCount()) + " vertices");
    }
    mIndices.insert(mIndices.end(), {index0, index1, index2});
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), quad.begin(), quad.end());
    mIndices.insert(mIndices.end(), {start, start + 1, start + 2, start + 2, start + 3, start});
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> vertices, std::span<const int32_t> indices) {
    CheckIndices(indices, vertices.size());
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), vertices.begin(), vertices.end());
    mIndices.reserve(mIndices.size() + indices.size());
    for (int32_t index : indices)
        mIndices.push_back(start + index);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> stream) {
    const int32_t start = CurrentVertCount();
    mVertices.insert(mVertices.end(), stream.begin(), stream.end());
    const int32_t fullTriangles = static_cast<int32_t>(stream.size() / 3);
    mIndices.reserve(mIndices.size() + 3 * static_cast<size_t>(fullTriangles));
    for (int32_t i = 0; i < 3 * fullTriangles; ++i)
        mIndices.push_back(start + i);
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    stream.reserve(mIndices.size());
    for (int32_t index : mIndices)
        stream.push_back(mVertices[static_cast<size_t>(index)]);
}

void VertexHelper::FillMesh(Mesh& mesh) const {
    mesh.Clear();
    const size_t count = mVertices.size();
    mesh.vertices.reserve(count);
    mesh.normals.reserve(count);
    mesh.tangents.reserve(count);
    mesh.colors.reserve(count);
    mesh.uv0.reserve(count);
    mesh.uv1.reserve(count);
    mesh.uv2.reserve(count);
    mesh.uv3.reserve(count);
    for (const UIVertex& v : mVertices) {
        mesh.vertices.push_back(v.position);
        mesh.normals.push_back(v.normal);
        mesh.tangents.push_back(v.tangent);
        mesh.colors.push_back(v.color);
        mesh.uv0.push_back(v.uv0);
        mesh.uv1.push_back(v.uv1);
        mesh.uv2.push_back(v.uv2);
        mesh.uv3.push_back(v.uv3);
    }
    mesh.triangles = mIndices;
}

} // namespace skiff::engine
