// The skeleton graphic's mesh, rebuilt frame after frame in place, against one built once from scratch
// for the same state: every change of colour, attachment, draw order, tint or texture must reach the
// channels a rebuild keeps from the frame before.
#include "SkeletonFixtures.h"
#include "engine/assembly/GameApp.h"
#include "engine/object/World.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/IMeshModifier.h"
#include "engine/ui/VertexHelper.h"

#include <functional>
#include <string>
#include <vector>

namespace skiff::engine::skeleton {
namespace {

using testing::ARM_SKELETON;
using testing::ReadSkeleton;

// Moves every vertex 1000 to the right.
class ShiftRight : public Component, public IMeshModifier {
    SKIFF_COMPONENT(ShiftRight)
public:
    // Adds to whatever x the helper already holds, so a second run over the same vertices would
    // leave them 2000 to the right. The modifier test relies on this to tell a mesh shifted once
    // from one shifted twice.
    void ModifyMesh(VertexHelper& helper) override {
        for (int i = 0; i < helper.CurrentVertCount(); ++i) {
            UIVertex v;
            helper.PopulateUIVertex(v, i);
            v.position.x += 1000;
            helper.SetUIVertex(v, i);
        }
    }
};

class SkeletonMeshTest : public ::testing::Test {
protected:
    // Adds one more graphic under the shared root, always starting with the small texture,
    // whatever earlier graphics were switched to. The mesh stays unbuilt here: each test calls
    // Rebuild itself.
    SkeletonGraphic& NewGraphic(const std::string& name) {
        ScreenObject& object = app.GetWorld().CreateObject(name, &root, TransformKind::Rect);
        auto& graphic = object.AddComponent<SkeletonGraphic>();
        graphic.skeletonDataAsset = asset;
        graphic.texture = small;
        graphic.Initialize(false);
        return graphic;
    }

    // Must stay declared before root, whose initializer already creates an object in this app's
    // world.
    GameApp app;
    ScreenObject& root = [this]() -> ScreenObject& {
        ScreenObject& object = app.GetWorld().CreateObject("UIRoot", nullptr, TransformKind::Rect);
        object.AddComponent<Canvas>();
        return object;
    }();
    std::shared_ptr<SkeletonDataAsset> asset = std::make_shared<SkeletonDataAsset>(ReadSkeleton(ARM_SKELETON), "arm");
    std::shared_ptr<Texture> small = std::make_shared<Texture>(64, 64);
    // Twice the width at the same height: the torso's region, 32 pixels wide, spans half of the
    // small texture but only a quarter of this one.
    std::shared_ptr<Texture> large = std::make_shared<Texture>(128, 64);
};

// An empty fresh mesh fails at once, since two empty meshes would otherwise agree on everything.
// The size check then keeps the loop inside both vertex arrays. A failed ASSERT leaves only this
// function, so the calling test goes on to its next step.
void ExpectSameMesh(const Mesh& kept, const Mesh& fresh, const std::string& step) {
    SCOPED_TRACE(step);
    ASSERT_FALSE(fresh.vertices.empty());
    ASSERT_EQ(kept.vertices.size(), fresh.vertices.size());
    for (size_t i = 0; i < fresh.vertices.size(); ++i) {
        EXPECT_NEAR(kept.vertices[i].x, fresh.vertices[i].x, 1e-4f) << "vertex " << i;
        EXPECT_NEAR(kept.vertices[i].y, fresh.vertices[i].y, 1e-4f) << "vertex " << i;
        EXPECT_EQ(kept.vertices[i].z, fresh.vertices[i].z) << "vertex " << i;
        EXPECT_EQ(kept.colors[i], fresh.colors[i]) << "vertex " << i;
        EXPECT_EQ(kept.uv0[i].x, fresh.uv0[i].x) << "vertex " << i;
        EXPECT_EQ(kept.uv0[i].y, fresh.uv0[i].y) << "vertex " << i;
    }
    EXPECT_EQ(kept.triangles, fresh.triangles);
}

TEST_F(SkeletonMeshTest, KeptMeshFollowsEveryChangeAsAFreshOneShowsIt) {
    // Each step changes the state; step i's state is every step up to i applied in turn.
    using Step = std::function<void(SkeletonGraphic&)>;
    // The lambdas take the graphic as a parameter so that the same step can run on the kept
    // graphic and on each fresh one. The swing keys only bones, so no timeline of its own writes
    // the slot colours, attachments or draw order set by the later steps.
    const std::vector<std::pair<std::string, Step>> steps = {
        {"swing a quarter in", [](SkeletonGraphic& g) { g.GetAnimationState()->SetAnimation(0, "swing", true); }},
        {"a slot's colour",
         [](SkeletonGraphic& g) {
             g.GetSkeleton()->Slots()[0].color = {0.5f, 1, 0.25f, 1};
         }},
        {"the skeleton's colour",
         [](SkeletonGraphic& g) {
             g.GetSkeleton()->SetColor({1, 0, 1, 0.5f});
         }},
        {"the graphic's tint",
         [](SkeletonGraphic& g) {
             g.SetColor({0.2f, 0.4f, 0.6f, 0.8f});
         }},
        {"another attachment",
         [](SkeletonGraphic& g) {
             Skeleton& s = *g.GetSkeleton();
             s.Slots()[1].attachment = s.FindAttachment(1, "open");
         }},
        {"the draw order swapped",
         [](SkeletonGraphic& g) {
             // The fist's slot now comes before the body's. Both still show a quad, so the vertex
             // count stays the same and only the contents can reveal a stale mesh.
             g.GetSkeleton()->DrawOrder() = {1, 0};
         }},
        {"a wider texture", [this](SkeletonGraphic& g) { g.texture = large; }},
        {"a skin of other regions",
         [](SkeletonGraphic& g) {
             Skeleton& s = *g.GetSkeleton();
             // The gold skin has a "fist" but no "open", so the fist must be showing again for the
             // change of skin to reach this slot.
             s.Slots()[1].attachment = s.FindAttachment(1, "fist");
             s.SetSkin("gold");
         }},
        {"a hidden slot", [](SkeletonGraphic& g) { g.GetSkeleton()->Slots()[0].attachment = nullptr; }},
        {"shown again",
         [](SkeletonGraphic& g) {
             Skeleton& s = *g.GetSkeleton();
             // The gold skin is still set and has nothing for the body, so the torso comes from
             // the default skin.
             s.Slots()[0].attachment = s.FindAttachment(0, "torso");
         }},
    };
    SkeletonGraphic& kept = NewGraphic("kept");
    // Built before any step, so that even the first change meets a mesh left from an earlier
    // rebuild.
    kept.Rebuild();
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].second(kept);
        kept.Advance(0.25f);
        kept.Rebuild();
        SkeletonGraphic& fresh = NewGraphic("fresh" + std::to_string(i));
        // Replays the history with the same advances but no rebuild in between. For i = 2, three
        // steps run and the clock reaches 0.75 s, just as it has for the kept graphic.
        for (size_t j = 0; j <= i; ++j) {
            steps[j].second(fresh);
            fresh.Advance(0.25f);
        }
        fresh.Rebuild();
        ExpectSameMesh(kept.GetMesh(), fresh.GetMesh(), steps[i].first);
    }
}

TEST_F(SkeletonMeshTest, EveryQuadHiddenEmptiesTheMeshAndOneShownBringsItsQuadBack) {
    SkeletonGraphic& kept = NewGraphic("kept");
    kept.Rebuild();
    // Two slots with one quad of four vertices each.
    ASSERT_EQ(kept.GetMesh().vertices.size(), 8u);
    for (Slot& slot : kept.GetSkeleton()->Slots()) slot.attachment = nullptr;
    kept.Rebuild();
    EXPECT_TRUE(kept.GetMesh().vertices.empty());
    EXPECT_TRUE(kept.GetMesh().triangles.empty());
    kept.Rebuild();
    EXPECT_TRUE(kept.GetMesh().vertices.empty()) << "a second rebuild with nothing shown";
    Skeleton& skeleton = *kept.GetSkeleton();
    skeleton.Slots()[0].attachment = skeleton.FindAttachment(0, "torso");
    kept.Rebuild();
    SkeletonGraphic& fresh = NewGraphic("fresh");
    // Hides the fist, so that both graphics show the torso alone.
    fresh.GetSkeleton()->Slots()[1].attachment = nullptr;
    fresh.Rebuild();
    ASSERT_EQ(fresh.GetMesh().vertices.size(), 4u);
    ExpectSameMesh(kept.GetMesh(), fresh.GetMesh(), "one slot shown again");
}

TEST_F(SkeletonMeshTest, AModifierAddedOrDestroyedBetweenRebuildsTakesOrLeavesTheMesh) {
    SkeletonGraphic& graphic = NewGraphic("Arm");
    // Another object's modifier is none of this graphic's business.
    NewGraphic("Other").GetScreenObject().AddComponent<ShiftRight>();
    graphic.Rebuild();
    ASSERT_FALSE(graphic.GetMesh().vertices.empty());
    // Copied as a number, because later rebuilds change the mesh it is read from.
    const float plainX = graphic.GetMesh().vertices[0].x;

    ShiftRight& shift = graphic.GetScreenObject().AddComponent<ShiftRight>();
    graphic.Rebuild();
    EXPECT_NEAR(graphic.GetMesh().vertices[0].x, plainX + 1000, 1e-3f);
    graphic.Rebuild();
    EXPECT_NEAR(graphic.GetMesh().vertices[0].x, plainX + 1000, 1e-3f) << "a second rebuild with it";

    // The reference shift is dead after this call and must not be used again.
    app.GetWorld().DestroyImmediate(shift);
    graphic.Rebuild();
    EXPECT_NEAR(graphic.GetMesh().vertices[0].x, plainX, 1e-3f);
}

} // namespace
} // namespace skiff::engine::skeleton
