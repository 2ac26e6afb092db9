// The UI system keeps the drawing order, depths and built rectangles between frames: every change that
// alters them must be seen at the next frame (or the next query), and an idle frame must leave them be.
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UiSystem.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace skiff::engine {
namespace {

class Box : public Graphic {
    SKIFF_COMPONENT(Box)
};

// Two root canvases, Back (order 0) holding A and B, and Front (order 1) holding C under a panel.
struct Scene {
    Scene() {
        backObject = &world.CreateObject("Back", nullptr, TransformKind::Rect);
        back = &backObject->AddComponent<Canvas>();
        frontObject = &world.CreateObject("Front", nullptr, TransformKind::Rect);
        front = &frontObject->AddComponent<Canvas>();
        front->SetSortingOrder(1);
        a = &MakeBox("A", backObject);
        b = &MakeBox("B", backObject);
        panel = &world.CreateObject("Panel", frontObject, TransformKind::Rect);
        c = &MakeBox("C", panel);
        harness.RunFrames(2);
    }

    Box& MakeBox(const std::string& name, ScreenObject* parent) {
        ScreenObject& object = world.CreateObject(name, parent, TransformKind::Rect);
        object.GetRectTransform()->SetSizeDelta({20, 10});
        return object.AddComponent<Box>();
    }

    // Each sorting canvas's graphics by object name, canvases back to front, separated by '|'.
    std::string Order() {
        std::string text;
        for (Canvas* sorting : UiSystem::Of(harness.GetApp()).SortingCanvases()) {
            if (!text.empty()) text += '|';
            for (Graphic* graphic : UiSystem::DrawOrder(*sorting)) text += graphic->GetScreenObject().Name();
        }
        return text;
    }

    skiff::testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* backObject = nullptr;
    ScreenObject* frontObject = nullptr;
    ScreenObject* panel = nullptr;
    Canvas* back = nullptr;
    Canvas* front = nullptr;
    Box* a = nullptr;
    Box* b = nullptr;
    Box* c = nullptr;
};

TEST(DrawOrderCacheTest, EveryChangeOfTheTreeIsSeenByTheNextQueryAndFrame) {
    struct Case {
        const char* change;
        std::function<void(Scene&)> apply;
        std::string order;
    };
    const std::vector<Case> cases = {
        {"sibling order", [](Scene& t) { t.b->GetTransform().SetAsFirstSibling(); }, "BA|C"},
        {"parent", [](Scene& t) { t.a->GetTransform().SetParent(&t.panel->GetTransform()); }, "B|CA"},
        {"object deactivated", [](Scene& t) { t.panel->SetActive(false); }, "AB|"},
        {"graphic disabled", [](Scene& t) { t.a->SetEnabled(false); }, "B|C"},
        {"object added", [](Scene& t) { t.MakeBox("D", t.panel); }, "AB|CD"},
        {"second graphic on an object",
         [](Scene& t) {
             Box& extra = t.c->GetScreenObject().AddComponent<Box>();
             t.c->GetScreenObject().SetName("C2");
             (void)extra;
         },
         "AB|C2C2"},
        {"graphic destroyed now", [](Scene& t) { t.world.DestroyImmediate(*t.b); }, "A|C"},
        {"object destroyed now", [](Scene& t) { t.world.DestroyImmediate(*t.panel); }, "AB|"},
        {"sorting order", [](Scene& t) { t.front->SetSortingOrder(-1); }, "C|AB"},
        {"canvas disabled on an inactive object, then the object activated",
         [](Scene& t) {
             t.frontObject->SetActive(false);
             t.front->SetEnabled(false);
             t.frontObject->SetActive(true);
         },
         "AB"},
        {"nested canvas overriding the sorting",
         [](Scene& t) {
             Canvas& nested = t.panel->AddComponent<Canvas>();
             nested.SetSortingOrder(-5);
             nested.SetOverrideSorting(true);
         },
         "C|AB|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        Scene fresh;
        EXPECT_EQ(fresh.Order(), "AB|C");
        c.apply(fresh);
        EXPECT_EQ(fresh.Order(), c.order) << "queried before the frame";
        fresh.harness.RunFrames(1);
        EXPECT_EQ(fresh.Order(), c.order) << "after the frame";
    }
}

TEST(DrawOrderCacheTest, DepthsFollowAChangeAndDeferredDestructionAtTheNextFrame) {
    Scene scene;
    EXPECT_EQ(scene.a->Depth(), 0);
    EXPECT_EQ(scene.b->Depth(), 1);
    EXPECT_EQ(scene.c->Depth(), 0);
    scene.b->GetTransform().SetAsFirstSibling();
    scene.harness.RunFrames(1);
    EXPECT_EQ(scene.b->Depth(), 0);
    EXPECT_EQ(scene.a->Depth(), 1);
    // Destroyed at the end of the frame: the next frame numbers what is left.
    scene.world.Destroy(scene.b->GetScreenObject());
    scene.harness.RunFrames(2);
    EXPECT_EQ(scene.a->Depth(), 0);
    EXPECT_EQ(scene.Order(), "A|C");
    // Moving a graphic out of every canvas leaves it undrawn.
    scene.c->GetTransform().SetParent(nullptr);
    scene.harness.RunFrames(1);
    EXPECT_EQ(scene.c->Depth(), -1);
}

TEST(DrawOrderCacheTest, ASizeChangeAnywhereAboveRebuildsTheGraphicsItResizes) {
    Scene scene;
    Box& c = *scene.c;
    // C stretches over its panel, so every way of resizing the panel resizes C's mesh.
    RectTransform& rect = *c.RectTransformOf();
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetSizeDelta({0, 0});
    scene.harness.RunFrames(1);
    ScreenObject& panel = *scene.panel;
    RectTransform& panelRect = *panel.GetRectTransform();
    const std::vector<std::pair<const char*, std::function<void()>>> resizes = {
        {"size delta",
         [&] {
             panelRect.SetSizeDelta({300, 40});
         }},
        {"offset min",
         [&] {
             panelRect.SetOffsetMin(panelRect.OffsetMin() - Vector2{10, 0});
         }},
        {"offset max",
         [&] {
             panelRect.SetOffsetMax(panelRect.OffsetMax() + Vector2{0, 5});
         }},
        {"size along an axis", [&] { panelRect.SetSizeWithCurrentAnchors(0, 123); }},
        {"anchors",
         [&] {
             panelRect.SetAnchorMax({1, 1});
         }},
        {"parent", [&] { panel.GetTransform().SetParent(&scene.a->GetTransform(), false); }},
    };
    for (const auto& [name, resize] : resizes) {
        SCOPED_TRACE(name);
        const Rect before = c.GetPixelAdjustedRect();
        uint64_t revision = c.MeshRevision();
        resize();
        scene.harness.RunFrames(1);
        const Rect now = c.GetPixelAdjustedRect();
        ASSERT_NE(now, before) << "the change must resize C for the case to mean anything";
        EXPECT_GT(c.MeshRevision(), revision);
        ASSERT_EQ(c.GetMesh().vertices.size(), 4u);
        // Top-left and bottom-right corners of the quad.
        EXPECT_EQ(c.GetMesh().vertices[0], (Vector3{now.xMin(), now.yMax(), 0}));
        EXPECT_EQ(c.GetMesh().vertices[2], (Vector3{now.xMax(), now.yMin(), 0}));
    }
    // An idle frame, and a move that keeps every size, rebuild nothing.
    uint64_t revision = c.MeshRevision();
    panelRect.SetAnchoredPosition({40, 40});
    scene.harness.RunFrames(2);
    EXPECT_EQ(c.MeshRevision(), revision);
}

} // namespace
} // namespace skiff::engine
