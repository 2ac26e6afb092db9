// The text effects on meshes the text generator really built: letter spacing under each alignment and on
// two lines, the gradient's colours, and the outline's grown quads with their packed channels.
#include "host/ui/TextEffects.h"

#include "WidgetScene.h"
#include "engine/assets/Material.h"
#include "engine/ui/Text.h"
#include "engine/ui/VertexHelper.h"

#include <gtest/gtest.h>

#include <vector>

namespace skiff::host {
namespace {

using engine::Text;
using engine::TextAnchor;
using engine::Vector3;

// Builds a small widget scene, puts an effect on a text or graphic, rebuilds it by hand and checks
// the vertices that come out. The spacing cases compare two rebuilds of one text, with the effect
// off and on, while the gradient and outline cases compare against fixed colours and numbers. An
// effect acts during Rebuild, so a changed setting shows in the mesh only after the next one.
struct SpacingCase {
    const char* text;
    TextAnchor anchor;
    std::vector<float> moves; // per quad, in units of Spacing 2
};

TEST(UISpacingTextTest, CharactersMoveSoTheAlignedEdgeOfEachLineStays) {
    // With Spacing 2, character k of a line of n moves by 2k when aligned left, 2k - (n - 1) when
    // centred and 2k - 2(n - 1) when aligned right. Centred "abcd" thus gives -3, -1, 1, 3.
    const SpacingCase cases[] = {
        {"abc", TextAnchor::UpperLeft, {0, 2, 4}},
        {"abc", TextAnchor::MiddleCenter, {-2, 0, 2}},
        {"abcd", TextAnchor::LowerCenter, {-3, -1, 1, 3}},
        {"abc", TextAnchor::MiddleRight, {-4, -2, 0}},
        // The second line counts from 0 again; the first line's line-break quad moves with k = L.
        {"ab\ncd", TextAnchor::UpperLeft, {0, 2, 4, 0, 2}},
    };
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.text);
        testing::WidgetScene scene;
        engine::ScreenObject& label = scene.Box("Label", nullptr, {0, 0}, {600, 200});
        auto& text = label.AddComponent<Text>();
        text.SetText(c.text);
        text.SetAlignment(c.anchor);
        auto& spacing = label.AddComponent<UISpacingText>();
        spacing.Spacing = 2;
        // Off for the first rebuild, so that before holds the generator's own positions.
        spacing.SetEnabled(false);
        text.Rebuild();
        // A copy, because the second rebuild changes the mesh that GetMesh refers to.
        const std::vector<Vector3> before = text.GetMesh().vertices;
        spacing.SetEnabled(true);
        text.Rebuild();
        const std::vector<Vector3>& after = text.GetMesh().vertices;
        ASSERT_EQ(after.size(), before.size());
        // The mesh may hold more quads than the row lists; those are not compared.
        ASSERT_GE(before.size(), c.moves.size() * 4);
        for (size_t q = 0; q < c.moves.size(); ++q)
            for (size_t corner = 0; corner < 4; ++corner) {
                const size_t i = 4 * q + corner;
                EXPECT_FLOAT_EQ(after[i].x - before[i].x, c.moves[q]) << "quad " << q << " corner " << corner;
                EXPECT_FLOAT_EQ(after[i].y, before[i].y);
            }
    }
}

TEST(UISpacingTextTest, WithoutATextItLogsAndLeavesTheMeshAlone) {
    testing::WidgetScene scene;
    engine::ScreenObject& box = scene.Box("Box", nullptr, {0, 0}, {100, 100}, true);
    box.AddComponent<UISpacingText>().Spacing = 5;
    auto* image = box.GetComponent<engine::Image>();
    image->Rebuild();
    EXPECT_TRUE(scene.log.Contains("Missing Text component"));
    ASSERT_EQ(image->GetMesh().vertices.size(), 4u);
    // The left edge of a box 100 wide around its centre, so the spacing of 5 has moved nothing.
    EXPECT_FLOAT_EQ(image->GetMesh().vertices[0].x, -50);
}

TEST(UIGradientTextTest, UpperCornersTakeTheTopColourAndLowerOnesTheBottomAlphaIncluded) {
    testing::WidgetScene scene;
    engine::ScreenObject& label = scene.Box("Label", nullptr, {0, 0}, {600, 200});
    auto& text = label.AddComponent<Text>();
    text.SetText("ab");
    // The text's half alpha must not show in the result: the gradient's colours replace the text's
    // colour and are not multiplied with it.
    text.SetColor({1, 1, 1, 0.5f});
    auto& gradient = label.AddComponent<UIGradientText>();
    gradient.topColor = {255, 0, 0, 255};
    gradient.bottomColor = {0, 0, 255, 128};
    text.Rebuild();
    const engine::Mesh& mesh = text.GetMesh();
    // Rebuilt as a stream: six vertices a character.
    ASSERT_EQ(mesh.vertices.size(), 12u);
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const size_t corner = i % 6;
        // Six vertices are two triangles over four corners, so two corners come twice. Positions
        // 0, 1 and 5 are at the top, 2, 3 and 4 at the bottom.
        const bool top = corner == 0 || corner == 1 || corner == 5;
        EXPECT_EQ(mesh.colors[i], top ? gradient.topColor : gradient.bottomColor) << i;
        // Top corners lie above bottom ones in the same character.
        if (top) {
            // Index 2 within the character is a bottom corner; for i = 11 this reads vertex 6 * 1
            // + 2 = 8.
            EXPECT_GT(mesh.vertices[i].y, mesh.vertices[6 * (i / 6) + 2].y);
        }
    }
}

// One 10 x 10 quad centred on (5, 5) with the glyph at uv (0.2, 0.2) to (0.3, 0.3), drawn by a plain
// graphic so the numbers are exact.
class GlyphBox : public engine::Graphic {
    SKIFF_COMPONENT(GlyphBox)
protected:
    void OnPopulateMesh(engine::VertexHelper& helper) override {
        helper.Clear();
        // Both rectangles are given as corner and size, so the uv runs from 0.2 to 0.2 + 0.1 =
        // 0.3.
        AddQuad(helper, {0, 0, 10, 10}, {0.2f, 0.2f, 0.1f, 0.1f}, {255, 255, 255, 255});
    }
};

TEST(OutlineExTest, GrowsTheQuadAroundItsCentreAndPacksColourWidthAndGlyphRectangle) {
    testing::WidgetScene scene;
    engine::ScreenObject& object = scene.Box("Glyph", nullptr, {0, 0}, {10, 10});
    auto& glyph = object.AddComponent<GlyphBox>();
    auto& outline = object.AddComponent<OutlineEx>();
    outline.OutlineColor = {0.25f, 0.5f, 0.75f, 1};
    EXPECT_EQ(glyph.GetMaterial()->ShaderName(), "Custom/OutlineEx");
    const uint32_t channels = scene.root->GetComponent<engine::Canvas>()->AdditionalShaderChannels();
    EXPECT_EQ(channels, 0x1Fu);

    // Going from 1.5 to 0 also shows that the growth starts from the plain quad each time: the
    // second pass must measure 10 again, not 13.
    for (float width : {1.5f, 0.0f}) {
        SCOPED_TRACE(width);
        outline.Setwidth(width);
        // In the second pass this follows a rebuild, so it is Setwidth that has to mark the
        // vertices dirty; otherwise a new width would not be drawn.
        EXPECT_TRUE(glyph.VerticesDirty());
        glyph.Rebuild();
        const engine::Mesh& mesh = glyph.GetMesh();
        ASSERT_EQ(mesh.vertices.size(), 6u);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (size_t i = 0; i < 6; ++i) {
            const Vector3 p = mesh.vertices[i];
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            // The texture grows with the quad at the glyph's own scale: 0.01 per unit.
            const float u = 0.2f + (p.x - 0) * 0.01f;
            const float v = 0.2f + (p.y - 0) * 0.01f;
            // At width 1.5 the left edge at -1.5 gives 0.2 - 0.015 = 0.185 and the right edge at
            // 11.5 gives 0.315.
            EXPECT_NEAR(mesh.uv0[i].x, u, 1e-5f) << i;
            EXPECT_NEAR(mesh.uv0[i].y, v, 1e-5f) << i;
            // uv1 and uv2 carry the lower and upper bounds of the glyph's own rectangle, the same
            // at each vertex and not grown with the quad.
            EXPECT_NEAR(mesh.uv1[i].x, 0.2f, 1e-6f);
            EXPECT_NEAR(mesh.uv2[i].y, 0.3f, 1e-6f);
            // The colour is split: red and green travel in uv3, blue and alpha in the tangent's z
            // and w, and the width in the normal's z.
            EXPECT_EQ(mesh.uv3[i], (engine::Vector2{0.25f, 0.5f}));
            EXPECT_EQ(mesh.tangents[i], (engine::Vector4{0, 0, 0.75f, 1}));
            EXPECT_EQ(mesh.normals[i], (Vector3{0, 0, width}));
        }
        EXPECT_FLOAT_EQ(maxX - minX, 10 + 2 * width);
        EXPECT_FLOAT_EQ(maxY - minY, 10 + 2 * width);
        EXPECT_FLOAT_EQ((minX + maxX) / 2, 5);
        EXPECT_FLOAT_EQ((minY + maxY) / 2, 5);
    }
}

} // namespace
} // namespace skiff::host
