// The animation components as templates set them: every registered field of the frame, role, path,
// skeleton and particle components read from a template with its asset references (a null frame kept as
// an empty one), and kept by a clone.
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/Template.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/skeleton/SkeletonFixtures.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "host/animation/ParticleAnimation.h"
#include "host/animation/SpineController.h"
#include "host/animation/UIRoleAnimation.h"
#include "host/animation/UISpriteAnimation.h"
#include "host/pathfinding/PathMoveAnim.h"
#include "host/startup/HostComponents.h"

#include "AnimationFixture.h"

#include <map>

namespace skiff::host {
namespace {

// Each child pairs components that must work together on one object, such as a path that turns its
// role or a particle system driven by ParticleAnimation and AnimUpdateMode. Values are chosen to
// be told apart in the checks, and the asset names have to match the keys the fixture puts in its
// map.
constexpr std::string_view TEMPLATE = R"({
  "name": "Map",
  "components": [{"type": "RectTransform"}],
  "children": [
    {"name": "Guard", "components": [
      {"type": "RectTransform"}, {"type": "Image"},
      {"type": "UIRoleAnimation", "ani_Fps": 4, "hCount": 2, "VCount": 2,
       "ani_Sprites": [{"sprite": {"asset": "s0"}}, {"sprite": {"asset": "s1"}}, {"sprite": {"asset": "s2"}},
                       {"sprite": {"asset": "s3"}}]},
      {"type": "PathMoveAnim", "movespeed": 20,
       "pathpoints": [{"x": 0, "y": 0, "z": 0}, {"x": 0, "y": 40, "z": 0}]}]},
    {"name": "Burst", "components": [
      {"type": "RectTransform"}, {"type": "Image"},
      {"type": "UISpriteAnimation", "ani_IsLoop": false, "ani_Fps": 2,
       "ani_Sprites": [{"sprite": {"asset": "s1"}}, {"sprite": {"asset": "s0"}}, {"sprite": null}]}]},
    {"name": "Hero", "components": [
      {"type": "RectTransform"},
      {"type": "SkeletonGraphic", "skeletonDataAsset": {"asset": "arm"}, "texture": {"asset": "atlas"},
       "startingAnimation": "idle", "initialSkinName": "gold"},
      {"type": "SpineController"}]},
    {"name": "Smoke", "components": [
      {"type": "RectTransform"},
      {"type": "ParticleSystem", "rateOverTime": 0, "startLifetime": 9, "bursts": [{"time": 0, "count": 6}]},
      {"type": "ParticleAnimation", "duration": 3, "forceLoop": true},
      {"type": "AnimUpdateMode"}]}
  ]
})";

class AnimationTemplateTest : public AnimationFixture {
protected:
    // The base constructor has already made the world and root. The component types must be
    // registered before Build, because the template refers to them by name.
    AnimationTemplateTest() {
        RegisterHostComponents(world.Registry());
        auto texture = std::make_shared<engine::Texture>(32, 8);
        for (int i = 0; i < 4; ++i) {
            engine::SpriteShape shape;
            shape.rect = engine::Rect{static_cast<float>(8 * i), 0, 8, 8};
            // The key carries an "s" and the sprite's own name doesn't, so reading the name "2"
            // from a component proves that the reference "s2" was resolved to the right sprite.
            assets["s" + std::to_string(i)] = std::make_shared<engine::Sprite>(texture, shape, std::to_string(i));
        }
        assets["atlas"] = texture;
        assets["arm"] = std::make_shared<engine::skeleton::SkeletonDataAsset>(
            engine::skeleton::testing::ReadSkeleton(engine::skeleton::testing::ARM_SKELETON), "arm");
    }
    // Parses the template and creates it under the root, looking up asset references in the map.
    // Returns null if parsing fails, so the caller has to check before using the result.
    engine::ScreenObject* Build() {
        auto parsed = engine::Template::Parse("Map", TEMPLATE);
        // An ASSERT macro returns without a value and can't be used in a function that returns
        // one, hence the expectation followed by an explicit return.
        EXPECT_TRUE(parsed.Ok()) << (parsed.Ok() ? "" : parsed.ErrorText());
        if (!parsed.Ok()) return nullptr;
        return engine::Instantiate(
            world, *parsed.Value(), root,
            [this](const nlohmann::json& reference, const engine::FieldInfo&) -> engine::Object* {
                // Indexing a const JSON object requires the key to exist, so an asset reference
                // that reaches this lookup must have an "asset" member. An unknown name resolves
                // to null.
                auto found = assets.find(reference["asset"].get<std::string>());
                return found != assets.end() ? found->second.get() : nullptr;
            });
    }

    // Owns the assets that the resolver hands out as bare pointers. The base type lets sprites,
    // textures and skeleton data share one lookup.
    std::map<std::string, std::shared_ptr<engine::Asset>> assets;
};

TEST_F(AnimationTemplateTest, TemplatesSetEveryAnimationField) {
    engine::ScreenObject* map = Build();
    ASSERT_NE(map, nullptr);
    auto* role = map->FindChild("Guard")->GetComponent<UIRoleAnimation>();
    ASSERT_NE(role, nullptr);
    ASSERT_EQ(role->ani_Sprites.size(), 4u);
    EXPECT_EQ(role->ani_Sprites[2]->Name(), "2");
    EXPECT_EQ(role->hCount, 2);
    auto* path = map->FindChild("Guard")->GetComponent<PathMoveAnim>();
    ASSERT_EQ(path->pathpoints.size(), 2u);
    EXPECT_EQ(path->pathpoints[1].y, 40);
    auto* burst = map->FindChild("Burst")->GetComponent<UISpriteAnimation>();
    // A null frame (how the content tool checks every reference) stays as an empty frame.
    ASSERT_EQ(burst->ani_Sprites.size(), 3u);
    // The entry count is checked first: dropping the null would give two sprites and make this
    // index invalid.
    EXPECT_EQ(burst->ani_Sprites[2], nullptr);
    EXPECT_FALSE(burst->ani_IsLoop);
    auto* hero = map->FindChild("Hero")->GetComponent<engine::skeleton::SkeletonGraphic>();
    ASSERT_TRUE(hero->IsValid());
    EXPECT_EQ(hero->GetAnimationState()->GetCurrent(0)->AnimationName(), "idle");
    EXPECT_EQ(hero->GetSkeleton()->GetSkin()->name, "gold");
    auto* controller = map->FindChild("Hero")->GetComponent<SpineController>();
    EXPECT_EQ(controller->Spine(), hero);

    // The guard walks up at 20 a second and faces up; the skeleton plays; the smoke keeps its real-time
    // clock while the game stands still.
    harness.RunFrames(1);
    EXPECT_EQ(role->ani_Act, 3);
    harness.GetClock().SetTimeScale(0);
    harness.RunFrames(8);
    auto* smoke = map->FindChild("Smoke")->GetComponent<engine::ParticleSystem>();
    EXPECT_EQ(smoke->UpdateMode(), engine::AnimatorUpdateMode::UnscaledTime);
    // One frame before the pause and eight during it, each 0.125 s, give 1.125 s; a scaled clock
    // would have stayed at 0.125.
    EXPECT_NEAR(smoke->Time(), 9 * 0.125f, 1e-4);
    // All six come from the burst at time 0. The rate of 0 adds none, and the lifetime of 9 s
    // outlasts the 1.125 s played.
    EXPECT_EQ(smoke->ParticleCount(), 6);
    harness.GetClock().SetTimeScale(1);
    harness.RunFrames(8);
    // Eight frames of 0.125 s at 20 a second make 20, halfway along the path. The frame before the
    // pause adds no distance, whereas the skeleton's track below counts all nine unpaused frames:
    // 9 x 0.125 = 1.125.
    EXPECT_NEAR(map->FindChild("Guard")->GetRectTransform()->AnchoredPosition().y, 20, 1e-3);
    EXPECT_NEAR(hero->GetAnimationState()->GetCurrent(0)->trackTime, 1.125f, 1e-4);

    // This clones the live object rather than the parsed template, after it has been running, so
    // the fields must be carried over from the components themselves.
    engine::ScreenObject* clone = engine::Instantiate(world, *map, root);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->FindChild("Guard")->GetComponent<UIRoleAnimation>()->ani_Sprites.size(), 4u);
    EXPECT_EQ(clone->FindChild("Guard")->GetComponent<PathMoveAnim>()->movespeed, 20);
}

} // namespace
} // namespace skiff::host
