// A game app's world builds every engine component family by the name templates and scripts use.
#include "engine/assembly/GameApp.h"
#include "engine/media/AudioSource.h"
#include "engine/object/Template.h"
#include "engine/ui/Image.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// The registry lookup returns null for an unknown name, so each name is checked on its own. EXPECT
// lets the loop go on after a miss, and the streamed name tells which family is absent.
TEST(GameApp, ItsWorldKnowsEveryEngineComponentFamilyByName) {
    GameApp app;
    const ComponentRegistry& registry = app.GetWorld().Registry();
    for (const char* name : {"Transform", "RectTransform", "Canvas", "CanvasScaler", "Image", "Text", "Dropdown",
                             "Camera", "RectMask2D", "SkeletonGraphic", "ParticleSystem", "AudioSource", "VideoPlayer"})
        EXPECT_NE(registry.Find(name), nullptr) << name;
}

// Parsing and building are asserted apart, so a failure shows its own error text. The
// RectTransform is named in the JSON too, but the checks cover Image and AudioSource, one from the
// UI and one from media.
TEST(GameApp, ATemplateNamingComponentsOfOtherFamiliesBuildsThem) {
    GameApp app;
    auto parsed = Template::Parse(
        "Icon",
        R"({"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "AudioSource"}]})");
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    auto built = BuildTemplate(app.GetWorld(), *parsed.Value());
    ASSERT_TRUE(built.Ok()) << built.ErrorText();
    EXPECT_NE(built.Value()->GetComponent<Image>(), nullptr);
    EXPECT_NE(built.Value()->GetComponent<AudioSource>(), nullptr);
}

} // namespace
} // namespace skiff::engine
