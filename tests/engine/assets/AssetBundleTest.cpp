// Bundles written by BundleWriter and read back: every asset type, name matching, caching, sub-assets,
// closing with and without the loaded objects, and the hook for extra asset types.
#include "support/AssetFixtures.h"
#include "support/ScratchFolder.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetPool.h"
#include "engine/assets/AssetTypeRegistry.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"
#include "engine/io/Log.h"
#include "engine/loop/EngineContext.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <filesystem>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

// Red grows by 30 per column and green by 60 per row, so in an 8x4 image each pixel has its own
// colour and a flipped or shifted read shows up. The largest values, 7 * 30 = 210 and 3 * 60 =
// 180, still fit a byte; a wider image than 8 columns would soon wrap around.
Color32 HeroPixel(int x, int yFromTop) { return Color32{uint8_t(x * 30), uint8_t(yFromTop * 60), 90, 255}; }

// Describes a sprite cut from the texture asset it is listed under. The defaults put the pivot at
// the centre, with 100 pixels per unit and no border, so a case spells out just the values it
// wants to see again after loading.
SubAssetDescription SpriteOf(const std::string& name, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float ppu = 100,
                             Vector4 border = {}) {
    SubAssetDescription sub;
    sub.name = name;
    sub.type = "sprite";
    sub.shape = SpriteShape{rect, pivot, ppu, border};
    return sub;
}

// Writes the assets into an in-memory bundle. Errors are thrown because the ASSERT macros need a
// function returning void; GoogleTest reports the exception as a failure of the running case.
Bytes Build(std::vector<BundleAssetInput> assets) {
    BundleWriter writer;
    for (auto& asset : assets) {
        auto added = writer.Add(std::move(asset));
        if (!added) throw std::runtime_error(added.ErrorText());
    }
    // The result is tested before its value is moved out, so a failed build ends here with its
    // error text and not later with a bundle that does not open.
    auto bytes = writer.Build();
    if (!bytes) throw std::runtime_error(bytes.ErrorText());
    return std::move(bytes).Value();
}

// One asset of every type, as a game's bundle would carry them.
std::vector<BundleAssetInput> EveryType() {
    // The cases look these entries up by stem, such as "hero" or "ui_1001", so a new entry needs a
    // stem of its own. The two sprites split the 8x4 image into a left and a right half, and
    // "Hero_A" is in mixed case so that lowering of sub-asset names can be seen.
    return {
        {"Config/Readme.txt", "text", ToBytes("hello bundle"), {}},
        {"UI/Main/Hero.png",
         "texture",
         MakePng(8, 4, HeroPixel),
         {SpriteOf("Hero_A", {0, 0, 4, 4}, {0.5f, 0}), SpriteOf("hero_b", {4, 0, 4, 4}, {0, 1}, 32, {1, 1, 1, 1})}},
        {"UI/Photo.jpg",
         "texture",
         MakeJpeg(16, 8,
                  [](int, int) {
                      // One flat colour keeps the loss of JPEG compression small, so that a pixel
                      // can be compared within a narrow tolerance.
                      return Color32{200, 100, 50, 255};
                  }),
         {}},
        {"Shaders/MaskHollow.mat",
         "material",
         ToBytes(
             R"({"shader": "Custom/MaskHollow", "floats": {"_sizeX": 0.25}, "colors": {"_Color": [1, 0, 0, 0.5]}})"),
         {}},
        {"Audio/Sound/ui_1001.wav", "audio", MakeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 11025), {}},
        {"Audio/Music/theme.ogg", "audio", MakeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 44100), {}},
        {"Audio/Voice/hello.mp3", "audio", MakeSound(SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 44100), {}},
        {"Video/Intro.mp4", "video", MakeMp4(600, 1500, 640, 360), {}},
        {"Fonts/DejaVuSans.ttf", "font", ReadFileBytes(DEJAVU_FONT), {}},
        {"Views/Panel.prefab", "template", ToBytes(R"({"name": "Panel"})"), {}},
    };
}

// GoogleTest makes a new fixture object for each case, so each one starts with its own context.
// The checks that the pool keeps zero assets rely on nothing being left from an earlier case.
class AssetBundleTest : public ::testing::Test {
protected:
    // The assets a case leaves kept go with it.
    EngineContext context;
};

TEST_F(AssetBundleTest, EveryAssetTypeSurvivesTheRoundTripThroughAFile) {
    skiff::test::ScratchFolder scratch;
    auto path = scratch / "every_type.u3dres";
    BundleWriter writer;
    for (auto& asset : EveryType()) ASSERT_TRUE(writer.Add(std::move(asset)).Ok());
    ASSERT_TRUE(writer.WriteFile(path.string()).Ok());
    // A finished write must leave no ".part" file beside the bundle.
    EXPECT_FALSE(std::filesystem::exists(path.string() + ".part"));
    auto bundle = AssetBundle::LoadFromFile(path.string());
    ASSERT_NE(bundle, nullptr);
    // The bundle is named after the file alone, without its folder. The log messages checked in
    // other cases carry this name.
    EXPECT_EQ(bundle->Name(), "every_type.u3dres");

    auto text = bundle->LoadAsset<TextAsset>("readme");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "hello bundle");
    // The asset was added as "Config/Readme.txt"; a loaded asset reports the lower-cased stem as
    // its name.
    EXPECT_EQ(text->Name(), "readme");

    auto hero = bundle->LoadAsset<Texture>("hero");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->Width(), 8);
    ASSERT_EQ(hero->Height(), 4);
    // HeroPixel(5, 3) has red 5 * 30 = 150 and green 3 * 60 = 180. Without the vertical flip the
    // green value would be 0.
    EXPECT_EQ(hero->GetPixel32(5, 0), HeroPixel(5, 3)); // bottom row of the texture is the file's last row

    auto spriteB = bundle->LoadAsset<Sprite>("hero_b");
    ASSERT_NE(spriteB, nullptr);
    // The sprite must point at the very texture object loaded above, not at a second decoded copy.
    EXPECT_EQ(spriteB->GetTexture().Get(), hero.get());
    EXPECT_EQ(spriteB->GetRect(), (Rect{4, 0, 4, 4}));
    EXPECT_EQ(spriteB->Pivot(), (Vector2{0, 1}));
    EXPECT_EQ(spriteB->PixelsPerUnit(), 32);
    EXPECT_EQ(spriteB->Border(), (Vector4{1, 1, 1, 1}));

    auto photo = bundle->LoadAsset<Texture>("photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->Width(), 16);
    // JPEG is lossy, so the red value of 200 may come back up to 6 off.
    EXPECT_NEAR(photo->GetPixel32(3, 3).r, 200, 6);

    auto material = bundle->LoadAsset<Material>("maskhollow");
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->ShaderName(), "Custom/MaskHollow");
    EXPECT_EQ(material->GetFloat("_sizeX"), 0.25f);
    EXPECT_EQ(material->GetColor("_Color"), (Color{1, 0, 0, 0.5f}));

    auto wav = bundle->LoadAsset<AudioClip>("ui_1001");
    ASSERT_NE(wav, nullptr);
    EXPECT_EQ(wav->Channels(), 2);
    EXPECT_EQ(wav->Frequency(), 22050);
    EXPECT_EQ(wav->Samples(), 11025u);
    // 11025 sample frames at 22050 per second last 0.5 seconds; the count is per channel, not
    // doubled for stereo.
    EXPECT_FLOAT_EQ(wav->Length(), 0.5f);
    // Offset and count are in frames, so 10 frames of a stereo clip give 10 * 2 = 20 interleaved
    // values.
    auto samples = wav->DecodeSamples(100, 10);
    ASSERT_TRUE(samples.Ok()) << samples.ErrorText();
    ASSERT_EQ(samples->size(), 20u);
    // The fixture sound is a 440 Hz sine of amplitude 0.5. At frame 100 it has run 440 * 100 /
    // 22050 = 1.9955 cycles, which gives about -0.014; starting at a wrong frame would miss the
    // tolerance of 0.001.
    EXPECT_NEAR((*samples)[0], 0.5f * std::sin(2 * 3.14159265f * 440 * 100 / 22050.0f), 1e-3);
    EXPECT_EQ((*samples)[0], (*samples)[1]); // both channels carry the same sine

    auto ogg = bundle->LoadAsset<AudioClip>("theme");
    ASSERT_NE(ogg, nullptr);
    EXPECT_EQ(ogg->Channels(), 1);
    EXPECT_NEAR(ogg->Length(), 1.0f, 0.01f);
    auto oggSamples = ogg->DecodeAll();
    ASSERT_TRUE(oggSamples.Ok()) << oggSamples.ErrorText();
    // One second at 44100 Hz in one channel; the tolerance allows for a few samples gained or lost
    // at the ends.
    EXPECT_NEAR(static_cast<double>(oggSamples->size()), 44100.0, 50.0);

    auto mp3 = bundle->LoadAsset<AudioClip>("hello");
    ASSERT_NE(mp3, nullptr);
    EXPECT_EQ(mp3->Frequency(), 44100);
    // MP3 stores whole frames of samples and encoders add delay and padding, so length and sample
    // count are held to looser bounds than for the other formats.
    EXPECT_NEAR(mp3->Length(), 1.0f, 0.1f);
    auto mp3Samples = mp3->DecodeAll();
    ASSERT_TRUE(mp3Samples.Ok()) << mp3Samples.ErrorText();
    EXPECT_GT(mp3Samples->size(), 40000u);

    auto video = bundle->LoadAsset<VideoClip>("intro");
    ASSERT_NE(video, nullptr);
    // The movie was made with 1500 time units at 600 per second, hence 2.5 seconds.
    EXPECT_DOUBLE_EQ(video->Length(), 2.5);
    EXPECT_EQ(video->Width(), 640);
    EXPECT_EQ(video->Height(), 360);

    auto font = bundle->LoadAsset<Font>("dejavusans");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
    // The font must come back at the full size of the file it was read from.
    EXPECT_EQ(font->Bytes().size(), std::filesystem::file_size(DEJAVU_FONT));

    // No loader for templates is registered here: the JSON comes out as a text asset of that type.
    auto panel = bundle->LoadAsset<TextAsset>("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->SourceType(), "template");
    EXPECT_EQ(panel->Text(), R"({"name": "Panel"})");
    // Asking by file name and type string gives the same object as asking by stem and C++ type,
    // since both requests end at one cached asset.
    EXPECT_EQ(bundle->LoadAsset("panel.prefab", "template"), panel);
}

// The stem "icon" stands for a texture, a text and a sprite at once, so the requested type has to
// pick between them.
TEST_F(AssetBundleTest, NamesMatchIgnoringCaseByPathFileNameOrStemAndTheTypeDecidesBetweenEqualStems) {
    auto bundle = AssetBundle::LoadFromMemory(
        Build({{"A/Icon.png", "texture", MakePng(2, 2, HeroPixel), {SpriteOf("icon", {0, 0, 2, 2})}},
               {"B/icon.txt", "text", ToBytes("words"), {}}}),
        "names.u3dres");
    ASSERT_NE(bundle, nullptr);
    // The list holds the main assets under their lower-cased full paths; the sprite is a sub-asset
    // and does not appear.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"a/icon.png", "b/icon.txt"}));

    auto texture = bundle->LoadAsset<Texture>("a/icon.png");
    ASSERT_NE(texture, nullptr);
    // Comparing shared pointers checks identity: path, file name and stem in any of these
    // spellings must reach the object already loaded.
    EXPECT_EQ(bundle->LoadAsset<Texture>("A/ICON.PNG"), texture);
    EXPECT_EQ(bundle->LoadAsset<Texture>("Icon.png"), texture);
    EXPECT_EQ(bundle->LoadAsset<Texture>("ICON"), texture);
    EXPECT_EQ(bundle->LoadAsset<Object>("icon"), texture); // the first main asset when any type will do

    auto text = bundle->LoadAsset<TextAsset>("icon");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "words");
    auto sprite = bundle->LoadAsset<Sprite>("icon");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->SharedTexture(), texture);

    EXPECT_TRUE(bundle->Contains("B/Icon.TXT"));
    // A name with an extension has to match as a file name; it does not fall back to the stem
    // "icon".
    EXPECT_FALSE(bundle->Contains("icon.jpg"));
    // The capture has to exist before the failing load, or the message would be logged with nobody
    // listening. "icon" is present under other types, so the miss is due to the type alone.
    LogCapture log;
    EXPECT_EQ(bundle->LoadAsset<AudioClip>("icon"), nullptr);
    EXPECT_TRUE(log.Contains("AssetBundle 'names.u3dres': no asset 'icon' of type 'audio'"));
}

TEST_F(AssetBundleTest, AssetsAreLoadedOnceWithTheirSubAssetsInOrder) {
    auto bundle = AssetBundle::LoadFromMemory(Build(EveryType()), "every.u3dres");
    ASSERT_NE(bundle, nullptr);
    // The main asset comes first, then its sprites in the order they were described.
    auto all = bundle->LoadAssetWithSubAssets("UI/Main/Hero.png");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_NE(std::dynamic_pointer_cast<Texture>(all[0]), nullptr);
    EXPECT_EQ(all[1]->Name(), "hero_a");
    EXPECT_EQ(all[2]->Name(), "hero_b");
    // Loading one by one afterwards returns the objects from the list above, whichever call came
    // first.
    EXPECT_EQ(bundle->LoadAsset<Texture>("hero"), all[0]);
    EXPECT_EQ(bundle->LoadAsset<Sprite>("hero_a"), all[1]);
    // An asset without sub-assets yields a list of itself alone, while an unknown name yields an
    // empty list and not one holding null.
    EXPECT_EQ(bundle->LoadAssetWithSubAssets("readme").size(), 1u);
    EXPECT_TRUE(bundle->LoadAssetWithSubAssets("missing").empty());
}

TEST_F(AssetBundleTest, UnloadWithObjectsDestroysThemEvenWhereTheyAreStillShared) {
    auto bundle = AssetBundle::LoadFromMemory(Build(EveryType()), "every.u3dres");
    ASSERT_NE(bundle, nullptr);
    auto texture = bundle->LoadAsset<Texture>("hero");
    // A Ref watches an object without keeping it alive and turns false once the object is
    // destroyed. The sprite and the clip are held by the bundle alone after these lines, while the
    // texture is also shared by the local pointer.
    Ref<Texture> textureRef(texture.get());
    Ref<Sprite> spriteRef(bundle->LoadAsset<Sprite>("hero_a").get());
    Ref<AudioClip> clipRef(bundle->LoadAsset<AudioClip>("ui_1001").get());
    ASSERT_TRUE(textureRef && spriteRef && clipRef);

    bundle->Unload(true);
    EXPECT_FALSE(textureRef);
    EXPECT_FALSE(spriteRef);
    EXPECT_FALSE(clipRef);
    // The local shared pointer still owns the C++ object, so calling it is valid, but the asset
    // counts as destroyed and has given up its content: the width drops from 8 to 0.
    EXPECT_FALSE(texture->IsAlive());
    EXPECT_EQ(texture->Width(), 0);
    EXPECT_EQ(AssetPool::KeptCount(), 0u);

    LogCapture log;
    // An unloaded bundle object can still be called; a load then returns null and logs the reason.
    EXPECT_EQ(bundle->LoadAsset<Texture>("hero"), nullptr);
    EXPECT_TRUE(log.Contains("AssetBundle 'every.u3dres': unloaded"));
    bundle->Unload(false); // a second close does nothing
}

TEST_F(AssetBundleTest, UnloadKeepingObjectsLeavesThemAliveUntilNoLongerUsed) {
    auto bundle = AssetBundle::LoadFromMemory(Build(EveryType()), "every.u3dres");
    ASSERT_NE(bundle, nullptr);
    // Texture and text are watched through a Ref, whereas the sprite is held by a shared pointer.
    // This difference decides below which of them survive the clean-up.
    Ref<Texture> textureRef(bundle->LoadAsset<Texture>("hero").get());
    auto sprite = bundle->LoadAsset<Sprite>("hero_a");
    Ref<TextAsset> textRef(bundle->LoadAsset<TextAsset>("readme").get());

    // Unload(false) hands the loaded objects to the pool before the bundle goes. Dropping an open
    // bundle without this call would release them, as a later case shows.
    bundle->Unload(false);
    bundle.reset();
    // Nothing but the pool holds the text asset, yet it lives on after its bundle is gone.
    ASSERT_TRUE(textRef);
    EXPECT_EQ(textRef->Text(), "hello bundle");
    ASSERT_TRUE(textureRef);
    EXPECT_EQ(textureRef->Width(), 8);
    EXPECT_TRUE(AssetPool::IsKept(sprite.get()));

    // The text is unused; the sprite is held here and holds its texture.
    EXPECT_GE(AssetPool::UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(textRef);
    EXPECT_TRUE(textureRef);
    // The texture survived because the sprite uses it, even though no shared pointer in this case
    // refers to it.
    EXPECT_EQ(sprite->GetTexture().Get(), textureRef.Get());

    // The watcher must be made before the last shared pointer is dropped, as it needs the raw
    // pointer.
    Ref<Sprite> spriteRef(sprite.get());
    sprite.reset();
    // A single call has to free both: once the sprite goes, the texture it held becomes unused as
    // well.
    AssetPool::UnloadUnusedAssets();
    EXPECT_FALSE(spriteRef);
    EXPECT_FALSE(textureRef);
    EXPECT_EQ(AssetPool::KeptCount(), 0u);
}

TEST_F(AssetBundleTest, AnAssetUnloadedOnItsOwnIsLoadedAfreshFromItsOpenBundle) {
    auto bundle = AssetBundle::LoadFromMemory(Build(EveryType()), "every.u3dres");
    ASSERT_NE(bundle, nullptr);
    auto first = bundle->LoadAsset<TextAsset>("readme");
    Ref<TextAsset> firstRef(first.get());
    // Unloading a single asset destroys it even though `first` still shares it. The pointer stays
    // valid for reading the instance id below.
    AssetPool::UnloadAsset(first.get());
    EXPECT_FALSE(firstRef);
    auto second = bundle->LoadAsset<TextAsset>("readme");
    ASSERT_NE(second, nullptr);
    // A different instance id proves that the bundle did not hand back the destroyed object from
    // its cache.
    EXPECT_NE(second->InstanceId(), first->InstanceId());
    EXPECT_EQ(second->Text(), "hello bundle");

    auto sprite = bundle->LoadAsset<Sprite>("hero_a");
    // Destroying a sprite must leave its texture loaded, so that the next load can cut a new
    // sprite from it.
    AssetPool::UnloadAsset(sprite.get());
    auto again = bundle->LoadAsset<Sprite>("hero_a");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(again->IsAlive());
    EXPECT_EQ(again->SharedTexture(), bundle->LoadAsset<Texture>("hero")); // cut from the same texture
}

// Without an Unload call nothing is passed on to the pool: an asset shared elsewhere lives on, and
// one held by the bundle alone goes with it. The kept count of 0 confirms that the pool took
// neither.
TEST_F(AssetBundleTest, DestroyingAnOpenBundleReleasesOnlyItsOwnHold) {
    auto bundle = AssetBundle::LoadFromMemory(Build(EveryType()), "every.u3dres");
    ASSERT_NE(bundle, nullptr);
    auto held = bundle->LoadAsset<TextAsset>("readme");
    Ref<Texture> loose(bundle->LoadAsset<Texture>("photo").get());
    bundle.reset();
    EXPECT_TRUE(held->IsAlive());
    EXPECT_FALSE(loose);
    EXPECT_EQ(AssetPool::KeptCount(), 0u);
}

// An extra asset type as a higher layer would register it.
class PanelTemplate : public Asset {
public:
    // In the initializer list `json(std::move(json))` the inner name is the parameter and the
    // outer one the member.
    PanelTemplate(std::string name, std::string json) : Asset(std::move(name)), json(std::move(json)) {}
    std::string_view TypeName() const override { return "template"; }
    std::string json;
};

TEST_F(AssetBundleTest, RegisteredTypesLoadThroughTheirLoader) {
    // "texture" already has a loader, so registering it again is refused with false and the
    // existing loader stays in use. The lambda returns an error that would surface if it were ever
    // called.
    EXPECT_FALSE(AssetTypeRegistry::Register("texture", [](std::vector<uint8_t>, const std::string&) {
        return Result<std::shared_ptr<Object>>(MakeError("never"));
    }));
    ASSERT_TRUE(AssetTypeRegistry::Register(
        "template", [](std::vector<uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Object>> {
            // The empty check has to come first, because front() on an empty vector is undefined.
            if (bytes.empty() || bytes.front() != '{') return MakeError("not a template");
            return std::shared_ptr<Object>(
                std::make_shared<PanelTemplate>(name, std::string(bytes.begin(), bytes.end())));
        }));
    auto bundle =
        AssetBundle::LoadFromMemory(Build({{"Views/Panel.prefab", "template", ToBytes(R"({"name": "Panel"})"), {}},
                                           {"Views/Broken.prefab", "template", ToBytes("nope"), {}}}),
                                    "views.u3dres");
    ASSERT_NE(bundle, nullptr);
    auto panel = std::dynamic_pointer_cast<PanelTemplate>(bundle->LoadAsset("Views/Panel.prefab", "template"));
    ASSERT_NE(panel, nullptr);
    // The loader is given the lower-cased stem as the name, just as the built-in types report it.
    EXPECT_EQ(panel->Name(), "panel");
    EXPECT_EQ(panel->json, R"({"name": "Panel"})");
    EXPECT_EQ(bundle->LoadAsset<TextAsset>("panel"), nullptr); // it has a loader now, so it is no text

    LogCapture log;
    EXPECT_EQ(bundle->LoadAsset("broken", "template"), nullptr);
    // The loader's own error text ends the message, after the bundle, the full asset path and the
    // type.
    EXPECT_TRUE(log.Contains("AssetBundle 'views.u3dres': asset 'views/broken.prefab' (template): not a template"));
    bundle->Unload(true);
    EXPECT_FALSE(panel->IsAlive());
    // The registry is reached through static calls and not through this case's bundle. Left
    // registered, the loader would change the round-trip case, which expects a template to come
    // out as a TextAsset.
    AssetTypeRegistry::Unregister("template");
}

TEST_F(AssetBundleTest, ManifestAnswersEveryDependencyOfABundle) {
    // Each bundle is listed with its direct dependencies only. The lists cover a two-level chain,
    // a bundle named both directly and through another, and two bundles that depend on each other.
    std::map<std::string, std::vector<std::string>> lists{
        {"ui.u3dres", {"common.u3dres", "fonts_text.u3dres"}},
        {"common.u3dres", {"base.u3dres"}},
        {"fonts_text.u3dres", {}},
        {"base.u3dres", {}},
        {"full.u3dres", {"base.u3dres", "common.u3dres"}},
        {"loop_a.u3dres", {"loop_b.u3dres"}},
        {"loop_b.u3dres", {"loop_a.u3dres"}},
    };
    auto bundle = AssetBundle::LoadFromMemory(
        Build({{AssetBundleManifest::ASSET_NAME, "manifest", ToBytes(AssetBundleManifest::ToJson(lists)), {}}}),
        "index.u3dres");
    ASSERT_NE(bundle, nullptr);
    auto manifest = bundle->LoadAsset<AssetBundleManifest>(AssetBundleManifest::ASSET_NAME);
    ASSERT_NE(manifest, nullptr);
    bundle->Unload(false); // the manifest outlives its bundle, as the bundle manager keeps it
    bundle.reset();
    ASSERT_TRUE(manifest->IsAlive());

    // Seven keys went in, including the bundles that depend on nothing. The names come back
    // sorted, so "base.u3dres" leads although it was not written first.
    EXPECT_EQ(manifest->GetAllAssetBundles().size(), 7u);
    EXPECT_EQ(manifest->GetAllAssetBundles().front(), "base.u3dres");
    // Direct dependencies come first in their listed order, then those one level further:
    // "base.u3dres" is reached through "common.u3dres" and so stands last.
    EXPECT_EQ(manifest->GetAllDependencies("ui.u3dres"),
              (std::vector<std::string>{"common.u3dres", "fonts_text.u3dres", "base.u3dres"}));
    // "base.u3dres" is listed directly and needed by "common.u3dres" as well, yet it appears once,
    // at its first place.
    EXPECT_EQ(manifest->GetAllDependencies("full.u3dres"), (std::vector<std::string>{"base.u3dres", "common.u3dres"}));
    // The walk must end on a cycle, and the bundle asked about is left out of its own answer.
    EXPECT_EQ(manifest->GetAllDependencies("loop_a.u3dres"), (std::vector<std::string>{"loop_b.u3dres"}));
    EXPECT_TRUE(manifest->GetAllDependencies("base.u3dres").empty());
    // An unknown bundle gives the same empty list as one without dependencies, so the answer does
    // not tell the two apart.
    EXPECT_TRUE(manifest->GetAllDependencies("unknown.u3dres").empty());
}

} // namespace
} // namespace skiff::engine
