// Typed loads from packed bundles: every asset type, sub-assets, loads by bundle name, the failure lines,
// and templates whose asset references open other bundles when instantiated.
#include "PackedContent.h"

#include "engine/io/Log.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "host/resources/AssetBundleCache.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace skiff::host {
namespace {

using testing::IconView;

// Runs AssetBundleCache against a private copy of the packed bundles, from a path or a bundle name
// to a typed object. Each case starts with a fresh cache, so a bundle opened in one case is not
// open in the next. The cases go from successful loads through logged failures to templates, whose
// instantiation goes back to the same cache for the assets they refer to. Where a case compares
// addresses, the point is that the cache hands out one shared object instead of loading a second.
class AssetLoadTest : public testing::PackedContentTest {
protected:
    void SetUp() override {
        // Has to come first: the base copies the bundles into this test's data folder and points
        // the engine's paths there, and the cache is given no folder of its own.
        PackedContentTest::SetUp();
        // The suffix picks the language of the font bundle: fonts_text.u3dres is read from
        // fonts_texten.u3dres, so the font loads below give DejaVu Sans. With "zh" they would give
        // DejaVu Serif.
        cache.SetFontSuffixSource([] { return "en"; });
        cache.Initialize();
    }

    AssetBundleCache cache;
};

TEST_F(AssetLoadTest, EveryAssetTypeComesBackFromItsPackedBundle) {
    auto texture = cache.LoadTexture("UI/Main/bg.png");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->Width(), 8);
    EXPECT_EQ(texture->Height(), 4);
    // Row 0 of the file is the top; the texture counts rows from the bottom.
    EXPECT_EQ(texture->GetPixel32(2, 3).r, 60);
    // Row 3 of a texture 4 high is row 0 of the file, where the gradient (x * 30, y * 60) gives
    // red 2 * 30 = 60 and green 0. Without the flip green would be 3 * 60 = 180.
    EXPECT_EQ(texture->GetPixel32(2, 3).g, 0);

    auto sprite = cache.LoadSprite("UI/Main/bg.png");
    ASSERT_NE(sprite, nullptr);
    // The sprite refers to the texture object loaded above, not to a second copy of the picture.
    EXPECT_EQ(sprite->GetTexture().Get(), texture.get());
    EXPECT_EQ(sprite->GetRect().width, 8);
    EXPECT_EQ(sprite->GetRect().height, 4);
    EXPECT_EQ(sprite->Pivot(), (engine::Vector2{0.5f, 0.5f}));

    EXPECT_EQ(cache.LoadTexture("UI/Main/photo.jpg")->Width(), 16);
    EXPECT_EQ(cache.LoadText("Config/readme.txt")->Text(), "hello bundle");
    EXPECT_EQ(cache.LoadMaterial("Shaders/MaskHollow.mat")->ShaderName(), "Custom/MaskHollow");
    EXPECT_FLOAT_EQ(cache.LoadMaterial("Shaders/MaskHollow.mat")->GetFloat("_sizeX"), 0.25f);
    auto sound = cache.LoadAudioClip("Audio/Sound/ui_1001.wav");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->Channels(), 2);
    EXPECT_EQ(sound->Frequency(), 22050);
    // The count is per channel: the fixture asks for 2205 at 22050 Hz, a tenth of a second, and
    // two channels do not double it.
    EXPECT_EQ(sound->Samples(), 2205u);
    auto video = cache.LoadVideoClip("Video/Intro.mp4");
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->Width(), 640);
    // The fixture has 600 time units a second and a duration of 1500 units, so 1500 / 600 = 2.5
    // seconds.
    EXPECT_DOUBLE_EQ(video->Length(), 2.5);
    EXPECT_EQ(cache.LoadAsset<engine::Font>("Fonts/Text/Main.ttf")->FamilyName(), "DejaVu Sans");
    // The untyped load returns a base pointer, so the cast is what proves that a ".prefab" path
    // gave a template.
    auto panel = std::dynamic_pointer_cast<TemplateAsset>(cache.LoadAsset("Views/Panel.prefab"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetTemplate()->Json()["name"], "Panel");
    // Scripts are text assets named "<name>.lua.bytes" in their bundle.
    auto script = cache.LoadAsset<engine::TextAsset>("lua64.u3dres", "main.lua.bytes");
    ASSERT_NE(script, nullptr);
    EXPECT_EQ(script->Text(), "function main() end");
    // Untyped, a path gives whatever its asset is; ".prefab" alone asks for a template.
    EXPECT_EQ(std::dynamic_pointer_cast<engine::Texture>(cache.LoadAsset("UI/Main/bg.png")), texture);
}

TEST_F(AssetLoadTest, LoadAllGivesTheTextureAndItsSpritesAndLoadSpritesOnlyTheSprites) {
    auto objects = cache.LoadAll("UI/Icons/Hero/h1.png");
    ASSERT_TRUE(objects.has_value());
    ASSERT_EQ(objects->size(), 2u);
    // The order is part of what is checked: the texture comes first and its sprite after it, and
    // the comparison with LoadSprites below relies on index 1.
    EXPECT_NE(std::dynamic_pointer_cast<engine::Texture>((*objects)[0]), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<engine::Sprite>((*objects)[1]), nullptr);

    auto sprites = cache.LoadSprites("UI/Icons/Hero/h1.png");
    ASSERT_TRUE(sprites.has_value());
    ASSERT_EQ(sprites->size(), 1u);
    EXPECT_EQ((*sprites)[0].get(), (*objects)[1].get());
    // Paths of one name in bundles of different folders stay apart.
    EXPECT_EQ(cache.LoadSprites("UI/Icons/h1.png")->at(0)->GetRect().width, 2);

    auto text = cache.LoadSprites("Config/readme.txt");
    // A text asset has a bundle but no sprites, so the result holds an empty list. An empty
    // optional is kept for paths that have no bundle at all.
    ASSERT_TRUE(text.has_value());
    EXPECT_TRUE(text->empty());
}

TEST_F(AssetLoadTest, FailuresAreLoggedWithTheirLinesAndGiveNone) {
    engine::LogCapture log;
    // No key of the configuration covers "Fx", so this fails while naming the bundle, before there
    // is one to open.
    EXPECT_EQ(cache.LoadTexture("Fx/a.png"), nullptr);
    EXPECT_TRUE(log.Contains("Failed to get AssetBundle name: Fx/a.png"));

    // Here the bundle name resolves to ui.u3dres and the lookup inside it fails, which is logged
    // with a different line.
    EXPECT_EQ(cache.LoadTexture("UI/Main/none.png"), nullptr);
    EXPECT_TRUE(log.Contains("Load Asset 'UI/Main/none.png' Failed!!"));
    // The right name with the wrong type is not found either.
    EXPECT_EQ(cache.LoadAudioClip("UI/Main/bg.png"), nullptr);
    EXPECT_TRUE(log.Contains("Load Asset 'UI/Main/bg.png' Failed!!"));

    auto missingAll = cache.LoadAll("UI/Main/none.png");
    ASSERT_TRUE(missingAll.has_value());
    EXPECT_TRUE(missingAll->empty());
    EXPECT_EQ(cache.LoadAll("Fx/a.png"), std::nullopt);
    EXPECT_EQ(cache.LoadSprites("Fx/a.png"), std::nullopt);

    // The file goes after Initialize but before this cache first opens the bundle. The name still
    // resolves and the failure comes from the disk, giving two lines: one for the bundle and one
    // for the asset that needed it.
    std::filesystem::remove(CacheDir() + "audio_sound_ui_1001.u3dres");
    EXPECT_EQ(cache.LoadAudioClip("Audio/Sound/ui_1001.wav"), nullptr);
    EXPECT_TRUE(log.Contains("Load AssetBundle failed: " + CacheDir() + "audio_sound_ui_1001.u3dres"));
    EXPECT_TRUE(log.Contains(
        "Load 'Audio/Sound/ui_1001.wav' failed! Please load the AssetBundle 'audio_sound_ui_1001.u3dres' first."));

    EXPECT_EQ(cache.LoadAsset<engine::Texture>("nothere.u3dres", "bg"), nullptr);
    EXPECT_TRUE(log.Contains("Load 'bg' failed! AssetBundle: nothere.u3dres"));
    EXPECT_EQ(cache.LoadAsset<engine::Texture>("ui.u3dres", "none"), nullptr);
    EXPECT_TRUE(log.Contains("Load Asset 'none' in 'ui.u3dres' Failed!!"));
    // Asset names inside a bundle match whatever their case: "BG" finds the texture packed as
    // "bg".
    EXPECT_NE(cache.LoadAsset<engine::Texture>("ui.u3dres", "BG"), nullptr);
}

TEST_F(AssetLoadTest, AnInstantiatedTemplateResolvesItsReferencesThroughTheBundles) {
    skiff::testing::Harness harness;
    engine::World& world = harness.GetWorld();
    // The world's registry must know IconView before the template is instantiated, since the
    // template names its components by type.
    IconView::Register(world.Registry());

    auto panel = cache.LoadAsset<TemplateAsset>("Views/Panel.prefab");
    ASSERT_NE(panel, nullptr);
    // Loading the template opened its bundle with its dependencies.
    EXPECT_EQ(cache.OpenBundleNames(), (std::vector<std::string>{"fonts_text.u3dres", "ui.u3dres",
                                                                 "ui_icons_hero.u3dres", "views_panel.u3dres"}));

    engine::ScreenObject* instance = cache.Instantiate(world, *panel, nullptr);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Name(), "Panel(Clone)");
    ASSERT_NE(instance->FindChild("Child"), nullptr);
    auto* view = instance->GetComponent<IconView>();
    ASSERT_NE(view, nullptr);
    // References resolve through the same cache, so loading the path again gives the very object
    // the component holds. The icon is referred to by path, the background by asset name and
    // bundle.
    EXPECT_EQ(view->icon.Get(), cache.LoadSprite("UI/Icons/Hero/h1.png").get());
    EXPECT_EQ(view->icon->GetRect().width, 4);
    EXPECT_EQ(view->background.Get(), cache.LoadTexture("UI/Main/bg.png").get());
    ASSERT_TRUE(view->font);
    EXPECT_EQ(view->font->FamilyName(), "DejaVu Sans");

    // Closing the bundles with their objects leaves the instance's references empty.
    cache.UnloadAllAssetBundle(true);
    EXPECT_FALSE(view->icon);
    EXPECT_FALSE(view->background);
    // The shared pointer keeps the asset object itself alive, but its template went with the
    // bundle, so instantiating it again gives null.
    EXPECT_EQ(panel->GetTemplate(), nullptr);
    EXPECT_EQ(cache.Instantiate(world, *panel, nullptr), nullptr);
}

TEST_F(AssetLoadTest, ATemplateWhoseReferenceLeadsNowhereIsNotBuilt) {
    skiff::testing::Harness harness;
    engine::World& world = harness.GetWorld();
    IconView::Register(world.Registry());
    auto broken = TemplateAsset::ParseBytes(std::vector<uint8_t>{}, "empty");
    EXPECT_FALSE(broken.Ok());
    std::string json =
        R"({"name": "Broken", "components": [{"type": "IconView", "icon": {"asset": "UI/Main/none.png"}}]})";
    auto parsed = TemplateAsset::ParseBytes(std::vector<uint8_t>(json.begin(), json.end()), "broken");
    // Parsing succeeds although no such picture exists, because references are only looked up when
    // the template is instantiated.
    ASSERT_TRUE(parsed.Ok());
    TemplateAsset source(parsed.Value(), "broken");
    engine::LogCapture log;
    EXPECT_EQ(cache.Instantiate(world, source, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("missing asset"));
    // The refused instance leaves nothing behind: no partly built object stays among the world's
    // roots.
    EXPECT_TRUE(world.Roots().empty());
}

} // namespace
} // namespace skiff::host
