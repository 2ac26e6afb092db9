// The mesh under construction: quad and stream conventions, round trips through streams and meshes, and
// refusal of bad indices.
#include "engine/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>
#include <vector>

namespace skiff::engine {
namespace {

// A vertex whose every channel is distinct, so a mixed-up channel or index shows.
UIVertex Distinct(int n) {
    const float f = static_cast<float>(n);
    UIVertex v;
    v.position = {f, f + 0.5f, f + 0.25f};
    v.normal = {0, 0, f};
    v.tangent = {f, 1, 2, 3};
    v.color = {static_cast<uint8_t>(n), 2, 3, static_cast<uint8_t>(255 - n)};
    v.uv0 = {f, 0};
    v.uv1 = {f, 1};
    v.uv2 = {f, 2};
    v.uv3 = {f, 3};
    return v;
}

std::array<UIVertex, 4> Quad(int first) {
    return {Distinct(first), Distinct(first + 1), Distinct(first + 2), Distinct(first + 3)};
}

TEST(VertexHelper, QuadsReadAsSixVertexStreamInCornerOrder) {
    VertexHelper helper;
    const auto q0 = Quad(0);
    const auto q1 = Quad(10);
    helper.AddUIVertexQuad(q0);
    helper.AddUIVertexQuad(q1);
    EXPECT_EQ(helper.CurrentVertCount(), 8);
    EXPECT_EQ(helper.CurrentIndexCount(), 12);

    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 12u);
    // Stream position within a quad -> corner: TL, TR, BR, BR, BL, TL.
    const int corner[6] = {0, 1, 2, 2, 3, 0};
    for (int j = 0; j < 12; ++j) {
        const auto& quad = j / 6 == 0 ? q0 : q1;
        EXPECT_EQ(stream[j], quad[corner[j % 6]]) << "stream vertex " << j;
        // The mesh index a modifier writes stream positions 0, 1, 2 and 4 back to.
        if (j % 6 != 3 && j % 6 != 5) {
            UIVertex meshVertex;
            helper.PopulateUIVertex(meshVertex, 4 * (j / 6) + (j % 6 == 4 ? 3 : j % 6));
            EXPECT_EQ(meshVertex, stream[j]) << "stream vertex " << j;
        }
    }

    // Adding the quads in one call builds the same mesh; a partial quad at the end is left out.
    std::vector<UIVertex> many(q0.begin(), q0.end());
    many.insert(many.end(), q1.begin(), q1.end());
    many.push_back(Distinct(50));
    VertexHelper bulk;
    bulk.AddVert(Distinct(60)); // indices must count from the first new vertex
    bulk.AddUIVertexQuads(many);
    EXPECT_EQ(bulk.CurrentVertCount(), 9);
    std::vector<UIVertex> bulkStream;
    bulk.GetUIVertexStream(bulkStream);
    EXPECT_EQ(bulkStream, stream);
}

TEST(VertexHelper, StreamAndMeshRoundTripsKeepEveryChannel) {
    VertexHelper helper;
    helper.AddUIVertexQuad(Quad(0));
    helper.AddUIVertexQuad(Quad(4));
    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);

    // Rebuilding from the stream gives one vertex per stream entry and the same stream back.
    VertexHelper rebuilt;
    rebuilt.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(rebuilt.CurrentVertCount(), 12);
    std::vector<UIVertex> again;
    rebuilt.GetUIVertexStream(again);
    EXPECT_EQ(again, stream);

    // Through a mesh and back: the same vertices and triangles.
    Mesh mesh;
    helper.FillMesh(mesh);
    ASSERT_EQ(mesh.vertices.size(), 8u);
    EXPECT_EQ(mesh.triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
    EXPECT_EQ(mesh.uv3[5], Distinct(5).uv3);
    EXPECT_EQ(mesh.colors[7], Distinct(7).color);
    VertexHelper fromMesh(mesh);
    std::vector<UIVertex> fromMeshStream;
    fromMesh.GetUIVertexStream(fromMeshStream);
    EXPECT_EQ(fromMeshStream, stream);

    // FillMesh replaces what the mesh held.
    VertexHelper single;
    single.AddUIVertexQuad(Quad(20));
    single.FillMesh(mesh);
    EXPECT_EQ(mesh.vertices.size(), 4u);
    EXPECT_EQ(mesh.triangles.size(), 6u);
}

TEST(VertexHelper, SetUIVertexChangesTheStreamAndClearEmpties) {
    VertexHelper helper;
    helper.AddUIVertexQuad(Quad(0));
    UIVertex moved = Distinct(99);
    helper.SetUIVertex(moved, 2);
    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);
    // Vertex 2 (bottom-right) appears at stream positions 2 and 3.
    EXPECT_EQ(stream[2], moved);
    EXPECT_EQ(stream[3], moved);
    helper.Clear();
    EXPECT_EQ(helper.CurrentVertCount(), 0);
    helper.GetUIVertexStream(stream);
    EXPECT_TRUE(stream.empty());
}

TEST(VertexHelper, PartialTriangleStreamAddsVerticesButNoBrokenTriangle) {
    std::vector<UIVertex> stream = {Distinct(0), Distinct(1), Distinct(2), Distinct(3), Distinct(4)};
    VertexHelper helper;
    helper.AddUIVertexTriangleStream(stream);
    EXPECT_EQ(helper.CurrentVertCount(), 5);
    EXPECT_EQ(helper.CurrentIndexCount(), 3);
}

TEST(VertexHelper, BadIndicesAreRefused) {
    VertexHelper helper;
    helper.AddVert({1, 2, 3}, Color32{}, {0, 0});
    helper.AddVert(Distinct(1));
    helper.AddVert(Distinct(2));
    EXPECT_NO_THROW(helper.AddTriangle(0, 1, 2));
    EXPECT_THROW(helper.AddTriangle(0, 1, 3), std::out_of_range);
    EXPECT_THROW(helper.AddTriangle(-1, 1, 2), std::out_of_range);
    UIVertex v;
    EXPECT_THROW(helper.PopulateUIVertex(v, 3), std::out_of_range);
    EXPECT_THROW(helper.SetUIVertex(v, -1), std::out_of_range);
    EXPECT_EQ(helper.CurrentIndexCount(), 3);

    const std::array<UIVertex, 2> two = {Distinct(0), Distinct(1)};
    const std::array<int32_t, 3> outside = {0, 1, 2};
    EXPECT_THROW(helper.AddUIVertexStream(two, outside), std::invalid_argument);
    EXPECT_EQ(helper.CurrentVertCount(), 3);
    const std::array<int32_t, 3> inside = {1, 0, 1};
    helper.AddUIVertexStream(two, inside);
    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 6u);
    EXPECT_EQ(stream[3], Distinct(1)); // indices count from the first appended vertex

    Mesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    mesh.triangles = {0, 1, 5};
    EXPECT_THROW(VertexHelper{mesh}, std::invalid_argument);
    mesh.triangles = {0, 1};
    EXPECT_THROW(VertexHelper{mesh}, std::invalid_argument);
    // Channels a mesh lacks read as the vertex defaults.
    mesh.triangles = {0, 1, 2};
    VertexHelper bare(mesh);
    bare.PopulateUIVertex(v, 1);
    EXPECT_EQ(v.position, (Vector3{1, 0, 0}));
    EXPECT_EQ(v.normal, UIVertex{}.normal);
    EXPECT_EQ(v.color, Color32{});
}

} // namespace
} // namespace skiff::engine
