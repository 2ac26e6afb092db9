// Graphic meshes, the mesh-modifier chain, dirty marking, drawing order in nested canvases, and texts.
#include "engine/ui/Graphic.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "engine/ui/VertexHelper.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

// Overrides nothing, so the tests that use it see the quad, dirty marking and depth that Graphic
// itself provides.
class Box : public Graphic {
    SKIFF_COMPONENT(Box)
};

// Moves every vertex right by 10 units while active.
class Shift : public BaseMeshEffect {
    SKIFF_COMPONENT(Shift)
public:
    void ModifyMesh(VertexHelper& helper) override {
        // Counted before the active check, so calls that reach a disabled effect are counted too.
        ++calls;
        if (!IsActive()) return;
        for (int i = 0; i < helper.CurrentVertCount(); ++i) {
            UIVertex v;
            helper.PopulateUIVertex(v, i);
            v.position.x += 10;
            // v is a local variable, so the moved position reaches the mesh only through this
            // call.
            helper.SetUIVertex(v, i);
        }
    }
    int calls = 0;
};

// Doubles every x; a plain component can be a modifier too.
class Double : public Component, public IMeshModifier {
    // Unlike Shift it has no active check, so it doubles on each call.
    SKIFF_COMPONENT(Double)
public:
    void ModifyMesh(VertexHelper& helper) override {
        for (int i = 0; i < helper.CurrentVertCount(); ++i) {
            UIVertex v;
            helper.PopulateUIVertex(v, i);
            // Doubling is about x = 0. MakeBox puts the pivot on the left edge, so that edge stays
            // at 0 while the right one goes from 200 to 400.
            v.position.x *= 2;
            helper.SetUIVertex(v, i);
        }
    }
};

// Misuses the helper, which throws.
class Broken : public BaseMeshEffect {
    SKIFF_COMPONENT(Broken)
public:
    // Index 99 lies far beyond the four vertices of a Box's quad.
    void ModifyMesh(VertexHelper& helper) override { helper.SetUIVertex(UIVertex{}, 99); }
};

// Holds a world with one root canvas. Tests place graphics below it, change them, and run frames
// through the harness, because meshes, depths and canvas lists are brought up to date during a
// frame and not by the setters.
class GraphicTest : public ::testing::Test {
protected:
    GraphicTest() {
        // A null parent puts UIRoot at the top of the hierarchy, which makes its canvas a root
        // canvas.
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        canvas = &root->AddComponent<Canvas>();
    }

    // A 200 x 100 box with its pivot at its lower-left corner, so the mesh spans (0, 0) to (200, 100).
    Box& MakeBox(const std::string& name, ScreenObject* parent = nullptr) {
        // Without a parent given, the box goes directly below UIRoot, so it is drawn by the root
        // canvas.
        ScreenObject& object = world.CreateObject(name, parent != nullptr ? parent : root, TransformKind::Rect);
        object.GetRectTransform()->SetPivot({0, 0});
        object.GetRectTransform()->SetSizeDelta({200, 100});
        return object.AddComponent<Box>();
    }

    // Lists the x of each vertex in mesh order: top-left, top-right, bottom-right, bottom-left. An
    // unmodified box therefore gives {0, 200, 200, 0}.
    static std::vector<float> Xs(const Graphic& graphic) {
        std::vector<float> xs;
        for (const Vector3& v : graphic.GetMesh().vertices) xs.push_back(v.x);
        return xs;
    }

    // Must stay declared before world: members are initialised in declaration order, and world is
    // bound to what this harness returns.
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* root = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(GraphicTest, DefaultMeshIsOneQuadOverTheRectangleInTheGraphicsColour) {
    Box& box = MakeBox("Box");
    box.SetColor({1, 0, 0, 0.5f});
    // The setter leaves the mesh to the next frame, so one has to run before the mesh is read.
    harness.RunFrames(1);

    const Mesh& mesh = box.GetMesh();
    ASSERT_EQ(mesh.vertices.size(), 4u);
    // Top-left, top-right, bottom-right, bottom-left; triangles (0, 1, 2) and (2, 3, 0).
    EXPECT_EQ(mesh.vertices[0], (Vector3{0, 100, 0}));
    EXPECT_EQ(mesh.vertices[1], (Vector3{200, 100, 0}));
    EXPECT_EQ(mesh.vertices[2], (Vector3{200, 0, 0}));
    EXPECT_EQ(mesh.vertices[3], (Vector3{0, 0, 0}));
    // Texture v grows upwards like y, so the top-left corner has v = 1 and the bottom-right one,
    // vertex 2, has v = 0.
    EXPECT_EQ(mesh.uv0[0], (Vector2{0, 1}));
    EXPECT_EQ(mesh.uv0[2], (Vector2{1, 0}));
    EXPECT_EQ(mesh.triangles, (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    // Half opacity is 0.5 * 255 = 127.5, which is rounded up to 128 and not cut to 127.
    for (const Color32& c : mesh.colors) EXPECT_EQ(c, (Color32{255, 0, 0, 128}));
    EXPECT_FALSE(box.IsDirty());
    EXPECT_EQ(box.GetCanvas(), canvas);
}

TEST_F(GraphicTest, ModifiersRunInComponentOrderOnTheirOwnObjectOnly) {
    Box& shiftedFirst = MakeBox("ShiftThenDouble");
    shiftedFirst.GetScreenObject().AddComponent<Shift>();
    shiftedFirst.GetScreenObject().AddComponent<Double>();
    Box& doubledFirst = MakeBox("DoubleThenShift");
    doubledFirst.GetScreenObject().AddComponent<Double>();
    doubledFirst.GetScreenObject().AddComponent<Shift>();
    Box& plain = MakeBox("Plain");
    harness.RunFrames(1);

    // Shift first: 0 and 200 become 10 and 210, then doubling gives 20 and 420.
    EXPECT_EQ(Xs(shiftedFirst), (std::vector<float>{20, 420, 420, 20}));
    // Double first: 0 and 200 become 0 and 400, then the shift gives 10 and 410. The different
    // result proves that the order of adding components decides.
    EXPECT_EQ(Xs(doubledFirst), (std::vector<float>{10, 410, 410, 10}));
    // The siblings' modifiers leave this box alone, although it shares their parent and canvas.
    EXPECT_EQ(Xs(plain), (std::vector<float>{0, 200, 200, 0}));
}

TEST_F(GraphicTest, ChangesMarkTheGraphicDirtyAndRebuildOnceAtTheNextLayoutPass) {
    Box& box = MakeBox("Box");
    Shift& shift = box.GetScreenObject().AddComponent<Shift>();
    harness.RunFrames(1);
    uint64_t revision = box.MeshRevision();
    // Runs one frame and tells from the mesh revision whether it rebuilt the box. The revision is
    // then stored for the next call, so the calls form a chain: each one judges just the changes
    // made since the one before, and a frame run outside the lambda would blur that.
    auto expectRebuilt = [&](bool rebuilt, const char* what) {
        harness.RunFrames(1);
        EXPECT_EQ(box.MeshRevision() != revision, rebuilt) << what;
        // Only a graphic that is not shown keeps its mark.
        EXPECT_EQ(box.IsDirty(), !box.IsActiveAndEnabled()) << what;
        revision = box.MeshRevision();
    };

    expectRebuilt(false, "nothing changed");
    // Setting the colour it already has must not mark the graphic, or code that sets colours each
    // frame would force a rebuild each frame.
    box.SetColor(box.GetColor());
    EXPECT_FALSE(box.IsDirty());
    expectRebuilt(false, "the same colour again");

    box.SetColor(Color::Black());
    // A second mark on top of the one from SetColor; the two must merge into a single rebuild.
    box.SetVerticesDirty();
    EXPECT_TRUE(box.IsDirty());
    const int callsBefore = shift.calls;
    expectRebuilt(true, "a new colour");
    // Shift is called once per rebuild, so its counter shows how often the mesh was built within
    // the frame, which a changed revision alone would not tell.
    EXPECT_EQ(shift.calls, callsBefore + 1) << "marked twice, rebuilt once";
    EXPECT_EQ(box.GetMesh().colors[0], (Color32{0, 0, 0, 255}));

    box.RectTransformOf()->SetSizeDelta({50, 100});
    expectRebuilt(true, "a new size");
    // The pivot stays on the left edge, so the box spans 0 to 50, and Shift moves that to 10 to
    // 60.
    EXPECT_EQ(Xs(box), (std::vector<float>{10, 60, 60, 10}));

    // Disabling an effect rebuilds without it; this effect still sees the call and leaves the mesh alone.
    shift.SetEnabled(false);
    expectRebuilt(true, "effect disabled");
    EXPECT_EQ(Xs(box), (std::vector<float>{0, 50, 50, 0}));
    shift.SetEnabled(true);
    expectRebuilt(true, "effect enabled");
    EXPECT_EQ(Xs(box), (std::vector<float>{10, 60, 60, 10}));

    // An inactive graphic waits; it is rebuilt when it shows again.
    box.GetScreenObject().SetActive(false);
    box.SetColor(Color::White());
    // The lambda also checks here that the box is still dirty, so the white colour set while
    // hidden is not lost.
    expectRebuilt(false, "inactive");
    // Depths of drawn graphics start at 0, so -1 cannot be mistaken for a place in the drawing
    // order.
    EXPECT_EQ(box.Depth(), -1);
    box.GetScreenObject().SetActive(true);
    // No setter is called after the reactivation; the mark kept from before, or showing again, is
    // enough to bring the rebuild.
    expectRebuilt(true, "active again");
    EXPECT_EQ(box.GetMesh().colors[0], (Color32{255, 255, 255, 255}));
}

TEST_F(GraphicTest, AFaultyModifierIsLoggedOnceAndLeavesTheOldMeshWhileOthersRebuild) {
    Box& faulty = MakeBox("Faulty");
    Box& healthy = MakeBox("Healthy");
    harness.RunFrames(1);
    // Taken while the box still has no modifier, so it is the mesh that must survive the failed
    // rebuild.
    const std::vector<float> before = Xs(faulty);

    LogCapture log;
    faulty.GetScreenObject().AddComponent<Broken>();
    // Changed before the same frame in which the other box fails, to show that one exception does
    // not end the pass for the rest.
    healthy.SetColor(Color::Black());
    // Three frames and not one, so that an error repeated on each frame would be counted more than
    // once below.
    harness.RunFrames(3);
    EXPECT_EQ(log.Count("mesh rebuild of 'UIRoot/Faulty' failed"), 1u);
    EXPECT_EQ(Xs(faulty), before);
    EXPECT_EQ(healthy.GetMesh().colors[0], (Color32{0, 0, 0, 255}));
}

TEST_F(GraphicTest, NestedCanvasesDrawWithTheirRootUnlessTheyOverrideSorting) {
    //  UIRoot (canvas, order 2)
    //    A
    //    Nested (canvas, no override, own order 9)
    //      C
    //    Overlay (canvas, override, order 5)
    //      E
    //    D
    canvas->SetSortingOrder(2);
    Box& a = MakeBox("A");
    ScreenObject& nestedObject = world.CreateObject("Nested", root, TransformKind::Rect);
    Canvas& nested = nestedObject.AddComponent<Canvas>();
    nested.SetSortingOrder(9);
    Box& c = MakeBox("C", &nestedObject);
    ScreenObject& overlayObject = world.CreateObject("Overlay", root, TransformKind::Rect);
    Canvas& overlay = overlayObject.AddComponent<Canvas>();
    overlay.SetOverrideSorting(true);
    overlay.SetSortingOrder(5);
    Box& e = MakeBox("E", &overlayObject);
    // Created after Overlay, so it comes last among the root's children; its depth shows whether E
    // was counted in between.
    Box& d = MakeBox("D");
    harness.RunFrames(1);

    EXPECT_TRUE(canvas->IsRootCanvas());
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(nested.RootCanvas(), canvas);
    // Without the override a nested canvas reports its root's order, 2, while its own 9 is kept
    // aside for OwnSortingOrder.
    EXPECT_EQ(nested.SortingOrder(), 2);
    EXPECT_EQ(nested.OwnSortingOrder(), 9);
    EXPECT_EQ(overlay.SortingOrder(), 5);
    EXPECT_EQ(Canvas::FindEnclosing(c.GetScreenObject()), &nested);
    // With false the search leaves out the object itself, so it passes over the canvas on Nested
    // and finds the one above.
    EXPECT_EQ(Canvas::FindEnclosing(nestedObject, false), canvas);
    // Only canvases that sort for themselves are listed, in rising order: the root with 2, then
    // Overlay with 5. Nested is part of the root's drawing and is missing.
    EXPECT_EQ(UiSystem::Of(harness.GetApp()).SortingCanvases(), (std::vector<Canvas*>{canvas, &overlay}));
    // Depth counts graphics in hierarchy order within one sorting canvas. A, C and D share the
    // root and get 0, 1 and 2, running straight through Nested; E is counted apart, from 0, and
    // takes no number from the root.
    EXPECT_EQ(a.Depth(), 0);
    EXPECT_EQ(c.Depth(), 1);
    EXPECT_EQ(d.Depth(), 2);
    EXPECT_EQ(e.Depth(), 0);

    // Overriding takes the nested canvas's graphics out of the root's batch.
    nested.SetOverrideSorting(true);
    harness.RunFrames(1);
    EXPECT_EQ(nested.SortingOrder(), 9);
    // Nested now sorts by its own 9, after Overlay's 5, although it comes first in the hierarchy.
    EXPECT_EQ(UiSystem::Of(harness.GetApp()).SortingCanvases(), (std::vector<Canvas*>{canvas, &overlay, &nested}));
    // C starts a new count in its own canvas, and D moves up from 2 to 1 to close the gap.
    EXPECT_EQ(c.Depth(), 0);
    EXPECT_EQ(d.Depth(), 1);

    // A disabled canvas no longer encloses anything.
    nested.SetEnabled(false);
    harness.RunFrames(1);
    EXPECT_EQ(c.GetCanvas(), canvas);
    // C is back in the root's count, between A and D, where the hierarchy puts it.
    EXPECT_EQ(c.Depth(), 1);
}

TEST_F(GraphicTest, AGraphicOnAPlainObjectGetsARectangle) {
    ScreenObject& plain = world.CreateObject("Plain", root);
    plain.GetTransform().SetLocalScale({2, 2, 1});
    // The object was created without TransformKind::Rect; adding a graphic is what gives it a
    // rectangle, and the scale set earlier has to carry over.
    Box& box = plain.AddComponent<Box>();
    ASSERT_NE(box.RectTransformOf(), nullptr);
    EXPECT_EQ(box.RectTransformOf()->LocalScale(), (Vector3{2, 2, 1}));
}

TEST_F(GraphicTest, TextBuildsOneQuadPerCharacterLineFeedsIncluded) {
    ScreenObject& object = world.CreateObject("Label", root, TransformKind::Rect);
    object.GetRectTransform()->SetSizeDelta({400, 200});
    Text& text = object.AddComponent<Text>();
    text.SetText("ab\ncd");
    harness.RunFrames(1);

    // "ab\ncd" has five characters, line feed included: 5 * 4 = 20 vertices and 5 * 6 = 30
    // triangle indices.
    EXPECT_EQ(text.GetMesh().vertices.size(), 20u);
    EXPECT_EQ(text.GetMesh().triangles.size(), 30u);
    EXPECT_EQ(text.CachedTextGenerator().LineCount(), 2);
    EXPECT_EQ(text.GetMesh().colors[0], Color32::From(Text::DEFAULT_COLOR));

    // Upper-left text starts at the rectangle's left edge; right-aligned text ends at its right edge.
    const float left = text.GetMesh().vertices[0].x;
    // A 400-unit rectangle around its centre starts at -200; the tolerance leaves room for the
    // space before the first glyph.
    EXPECT_NEAR(left, -200, 3);
    text.SetAlignment(TextAnchor::UpperRight);
    harness.RunFrames(1);
    // Two letters are far narrower than 200 units, so moving them to the right edge shifts the
    // first vertex by more than half the rectangle.
    EXPECT_GT(text.GetMesh().vertices[0].x, left + 200);

    // Preferred sizes follow the current text without a frame being run. The lambda leaves "abc"
    // in place, and the width read next depends on that.
    const float oneLineHeight = [&] {
        text.SetText("abc");
        return text.PreferredHeight();
    }();
    const float narrow = text.PreferredWidth();
    text.SetText("abcabc");
    EXPECT_GT(text.PreferredWidth(), narrow * 1.5f);
    text.SetText("abc\nabc");
    EXPECT_GT(text.PreferredHeight(), oneLineHeight * 1.5f);
    text.SetFontSize(28);
    // The text is still "abc\nabc", whose widest line is "abc", so the growth over narrow comes
    // from the font size alone.
    EXPECT_GT(text.PreferredWidth(), narrow * 1.5f);
}

TEST_F(GraphicTest, TemplatesSetTextFields) {
    auto parsed = Template::Parse("Label", R"({"name": "Label", "components": [
        {"type": "RectTransform", "sizeDelta": [300, 60]},
        {"type": "Text", "text": "Hello", "fontSize": 24, "color": "#FF0000", "alignment": 4, "raycastTarget": false}]})");
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    ScreenObject* label = Instantiate(world, *parsed.Value(), root);
    ASSERT_NE(label, nullptr);
    harness.RunFrames(1);
    Text* text = label->GetComponent<Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "Hello");
    EXPECT_EQ(text->FontSize(), 24);
    // The template gives alignment as a number, and 4 is MiddleCenter.
    EXPECT_EQ(text->Alignment(), TextAnchor::MiddleCenter);
    EXPECT_FALSE(text->RaycastTarget());
    EXPECT_EQ(text->GetMesh().vertices.size(), 20u);
    // A colour written with six hex digits has no alpha and comes out opaque.
    EXPECT_EQ(text->GetMesh().colors[0], (Color32{255, 0, 0, 255}));

    // A clone copies the fields and builds its own mesh.
    ScreenObject* copy = Instantiate(world, *label, root);
    // The clone needs a frame of its own before it has a mesh: five characters, 20 vertices.
    harness.RunFrames(1);
    EXPECT_EQ(copy->GetComponent<Text>()->GetText(), "Hello");
    EXPECT_EQ(copy->GetComponent<Text>()->GetMesh().vertices.size(), 20u);
}

} // namespace
} // namespace skiff::engine
