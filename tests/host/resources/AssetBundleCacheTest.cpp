// Counted opening and closing of real packed bundles: dependencies, GetAssetBundle, uncached loads, the
// per-language fonts bundle, closing everything, re-initialization and refused or missing bundles.
#include "PackedContent.h"

#include "engine/assets/AssetPool.h"
#include "engine/io/Log.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetBundleCache.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace skiff::host {
namespace {

namespace fs = std::filesystem;
using testing::PackedContentTest;

// Opens, shares and closes packed bundle files through AssetBundleCache and checks the reference
// count of every open bundle. The fixture supplies a font suffix and initializes the cache; each
// test then loads bundles or assets and compares OpenCounts with the full expected map. PANEL
// brings in the other three bundles named here, which makes it the usual probe for dependency
// counting. Several tests remove, copy or rename files in the cache folder, or switch the
// GameConst flags, and some call Initialize again to see the change taken up.
const std::string PANEL = "views_panel.u3dres";
const std::string UI = "ui.u3dres";
const std::string HERO = "ui_icons_hero.u3dres";
const std::string FONTS = "fonts_text.u3dres";

class AssetBundleCacheTest : public PackedContentTest {
protected:
    void SetUp() override {
        PackedContentTest::SetUp();
        // The lambda reads the fixture's field each time it is called, so a test can switch the
        // font set by assigning fontSuffix. It is set before Initialize, so a source is in place
        // from the first open.
        cache.SetFontSuffixSource([this] { return fontSuffix; });
        cache.Initialize();
    }

    std::map<std::string, int32_t> OpenCounts() const {
        std::map<std::string, int32_t> counts;
        // The dereference relies on each name coming from the open list, for which a count exists.
        // Because the whole map is compared, an unexpected open bundle fails a test just as a
        // wrong count does.
        for (const std::string& name : cache.OpenBundleNames()) counts[name] = *cache.ReferenceCount(name);
        return counts;
    }

    // Declared before the cache, so it is destroyed after it and the suffix source does not
    // outlive the string it reads.
    std::string fontSuffix = "en";
    AssetBundleCache cache;
};

using Counts = std::map<std::string, int32_t>;

TEST_F(AssetBundleCacheTest, ABundleOpenedTwiceClosesOnTheSecondUnloadAndCountsItsDependenciesOnce) {
    engine::LogCapture log;
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
    EXPECT_TRUE(log.Contains("Load AssetBundle: " + CacheDir() + PANEL));
    // The bundle is counted as fonts_text.u3dres, but the file opened has the suffix put before
    // the extension.
    EXPECT_TRUE(log.Contains("Load AssetBundle: " + CacheDir() + "fonts_texten.u3dres"));

    // Two more loads bring PANEL to 3. The dependencies stay at 1, because only the load that
    // really opens PANEL takes hold of them.
    ASSERT_EQ(cache.LoadAssetBundle(PANEL), cache.LoadAssetBundle(PANEL));
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 3}}));

    cache.UnloadAssetBundle(PANEL);
    cache.UnloadAssetBundle(PANEL);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
    // The third unload matches the third load. It closes PANEL and lets go of its dependencies,
    // which close too as nothing else holds them.
    cache.UnloadAssetBundle(PANEL);
    EXPECT_TRUE(cache.OpenBundleNames().empty());
    EXPECT_TRUE(log.Contains("Unload AssetBundle: " + PANEL));
    EXPECT_TRUE(log.Contains("Unload AssetBundle: " + UI));

    // A bundle that is not open is ignored.
    cache.UnloadAssetBundle(PANEL);
    EXPECT_TRUE(cache.OpenBundleNames().empty());
}

TEST_F(AssetBundleCacheTest, OpenAndCloseLinesAreWrittenOnlyWhileLogStateIsOn) {
    engine::LogCapture log;
    GameConst::LogState = false;
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    cache.UnloadAssetBundle(PANEL);
    // The bare word covers the lines for loading and for unloading alike.
    EXPECT_FALSE(log.Contains("AssetBundle"));
    GameConst::LogState = true;
    // UI was opened as a dependency of PANEL and closed with it, so this is a real open and writes
    // its line again.
    ASSERT_NE(cache.LoadAssetBundle(UI), nullptr);
    cache.UnloadAssetBundle(UI);
    EXPECT_TRUE(log.Contains("Load AssetBundle: " + CacheDir() + UI));
    EXPECT_TRUE(log.Contains("Unload AssetBundle: " + UI));
}

TEST_F(AssetBundleCacheTest, ADependencyOpenedOnItsOwnStaysOpenWhenItsDependentCloses) {
    ASSERT_NE(cache.LoadAssetBundle(UI), nullptr);
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    // UI has two holds, one from its own load and one from PANEL; the others have only PANEL's.
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 2}, {HERO, 1}, {PANEL, 1}}));
    cache.UnloadAssetBundle(PANEL);
    EXPECT_EQ(OpenCounts(), (Counts{{UI, 1}}));
    // Closing the dependency first leaves the dependent's hold to close it later.
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    // This gives up UI's own hold, so the count drops from 2 to 1 and PANEL keeps it open.
    cache.UnloadAssetBundle(UI);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
    cache.UnloadAssetBundle(PANEL);
    EXPECT_TRUE(cache.OpenBundleNames().empty());
}

TEST_F(AssetBundleCacheTest, GetAssetBundleCountsOnlyTheOpenItHadToDo) {
    engine::AssetBundle* opened = cache.GetAssetBundle(PANEL);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
    // Once the bundle is open, GetAssetBundle returns the same pointer and adds nothing, so
    // repeated calls need no matching unloads.
    EXPECT_EQ(cache.GetAssetBundle(PANEL), opened);
    // UI is open only as a dependency here, and that is enough for it to be returned without a new
    // count.
    EXPECT_EQ(cache.GetAssetBundle(UI), cache.GetAssetBundle(UI));
    // Typed loads take their bundle with GetAssetBundle, so loading changes no count either.
    EXPECT_NE(cache.LoadTexture("UI/Main/bg.png"), nullptr);
    EXPECT_NE(cache.LoadSprite("UI/Main/bg.png"), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
    // A bundle opened by a typed load stays open until it is unloaded.
    EXPECT_NE(cache.LoadText("Config/readme.txt"), nullptr);
    // The typed load had to open this bundle, which counts once, so a single unload closes it.
    EXPECT_EQ(cache.ReferenceCount("config.u3dres"), 1);
    cache.UnloadAssetBundle("config.u3dres");
    EXPECT_FALSE(cache.IsOpen("config.u3dres"));
}

TEST_F(AssetBundleCacheTest, LoadUncachedAssetLeavesAClosedBundleClosedAndAnOpenOneCountedAsItWas) {
    engine::LogCapture log;
    auto text = std::dynamic_pointer_cast<engine::TextAsset>(cache.LoadUncachedAsset("Config/readme.txt"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "hello bundle");
    // The text outlives its bundle, which was closed again before the call returned.
    EXPECT_TRUE(text->IsAlive());
    EXPECT_FALSE(cache.IsOpen("config.u3dres"));
    EXPECT_TRUE(log.Contains("Load 'readme' in the AssetBundle 'config.u3dres'."));

    // Two loads put PANEL at 2, so a count left behind or taken away by the uncached load would
    // show below.
    cache.LoadAssetBundle(PANEL);
    cache.LoadAssetBundle(PANEL);
    auto panel = cache.LoadUncachedAsset("Views/Panel.prefab");
    EXPECT_NE(std::dynamic_pointer_cast<TemplateAsset>(panel), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 2}}));

    // No bundle name is configured for this path, so the load gives null and logs the path.
    EXPECT_EQ(cache.LoadUncachedAsset("Fx/a.png"), nullptr);
    EXPECT_TRUE(log.Contains("Failed to get AssetBundle name: Fx/a.png"));
}

TEST_F(AssetBundleCacheTest, TheFontsBundleReadsTheFileOfTheCurrentFontSetUnderOneName) {
    engine::LogCapture log;
    auto font = cache.LoadAsset<engine::Font>("Fonts/Text/Main.ttf");
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->FamilyName(), "DejaVu Sans");
    EXPECT_EQ(cache.LoadText("Fonts/Text/lang.txt")->Text(), "en");
    EXPECT_EQ(cache.OpenBundleNames(), std::vector<std::string>{FONTS});
    EXPECT_TRUE(log.Contains("Load AssetBundle: " + CacheDir() + "fonts_texten.u3dres"));

    // The old font set must be closed first. The bundle has the same name in each language, so
    // while it is open the cache would return it and never look at the new suffix.
    cache.UnloadAllAssetBundle(true);
    fontSuffix = "zh";
    EXPECT_EQ(cache.LoadAsset<engine::Font>("Fonts/Text/Main.ttf")->FamilyName(), "DejaVu Serif");
    EXPECT_EQ(cache.LoadText("Fonts/Text/lang.txt")->Text(), "zh");
    EXPECT_EQ(cache.OpenBundleNames(), std::vector<std::string>{FONTS});
    EXPECT_EQ(cache.GetAssetPath(FONTS), CacheDir() + "fonts_textzh.u3dres");
    // Only that one name is read per language.
    EXPECT_EQ(cache.GetAssetPath("fonts_textzh.u3dres"), CacheDir() + "fonts_textzh.u3dres");
    EXPECT_EQ(cache.GetAssetPath(UI), CacheDir() + UI);
}

TEST_F(AssetBundleCacheTest, WithoutAFontSetSourceTheFontsBundleFailsWithTheCauseNamedOnce) {
    AssetBundleCache unset;
    unset.Initialize();
    engine::LogCapture log;
    EXPECT_EQ(unset.LoadAsset<engine::Font>("Fonts/Text/Main.ttf"), nullptr) << "only suffixed files were packed";
    EXPECT_EQ(unset.LoadAssetBundle(FONTS), nullptr);
    // Two attempts have failed by now, yet the cause is logged once.
    EXPECT_EQ(log.Count("no font-set suffix source is set"), 1u);
    EXPECT_NE(unset.LoadAssetBundle(UI), nullptr) << "other bundles are not touched";
}

TEST_F(AssetBundleCacheTest, UnloadAllClosesEverythingAndKeepsNamesAndManifest) {
    cache.UnloadAllAssetBundle(true); // nothing open: nothing to do

    // The first spelling decides the cached name ("UI/ICONS" is no key, so it falls back to "UI").
    EXPECT_EQ(cache.GetAssetBundleName("UI/ICONS/h1.png"), UI);
    auto kept = cache.LoadTexture("UI/Main/photo.jpg");
    // A Ref only watches its object: it turns false when the object is destroyed and does not keep
    // it alive. That lets the test tell the two kinds of unloading apart.
    engine::Ref<engine::Texture> watched(cache.LoadTexture("UI/Main/bg.png").get());
    cache.LoadAssetBundle(PANEL);
    size_t cached = cache.Naming().CachedCount();

    // With false the bundles close but the objects loaded from them live on, whether held by a
    // shared pointer or only watched.
    cache.UnloadAllAssetBundle(false);
    EXPECT_TRUE(cache.OpenBundleNames().empty());
    EXPECT_TRUE(kept->IsAlive());
    EXPECT_TRUE(watched);

    cache.LoadTexture("UI/Main/bg.png");
    engine::Ref<engine::Texture> second(cache.LoadTexture("UI/Main/bg.png").get());
    // With true the loaded objects are destroyed along with the closing, so the new watcher turns
    // false.
    cache.UnloadAllAssetBundle(true);
    EXPECT_FALSE(second);
    EXPECT_TRUE(cache.OpenBundleNames().empty());

    // This shows the name index survived. The spelling cached first still answers with UI, while
    // an empty index would find ui_icons.u3dres, as the next test shows.
    EXPECT_EQ(cache.GetAssetBundleName("UI/Icons/h1.png"), UI);
    EXPECT_EQ(cache.Naming().CachedCount(), cached);
    // The dependencies are opened again, so the manifest was kept as well.
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {HERO, 1}, {PANEL, 1}}));
}

TEST_F(AssetBundleCacheTest, InitializingAgainStartsFromAnEmptyCacheAndNameIndex) {
    EXPECT_EQ(cache.GetAssetBundleName("UI/ICONS/h1.png"), UI);
    auto texture = cache.LoadTexture("UI/Main/bg.png");
    // Initialize closes the open bundle and empties the name index, unlike UnloadAllAssetBundle,
    // which keeps the names.
    cache.Initialize();
    EXPECT_TRUE(cache.OpenBundleNames().empty());
    EXPECT_TRUE(texture->IsAlive()); // closed with its objects kept
    EXPECT_EQ(cache.Naming().CachedCount(), 0u);
    // The configuration matches case-sensitively, so this time the other spelling decides.
    EXPECT_EQ(cache.GetAssetBundleName("UI/Icons/h1.png"), "ui_icons.u3dres");
    // The index ignores case, so the spelling that gave "ui.u3dres" at the start now gets the name
    // cached one line above.
    EXPECT_EQ(cache.GetAssetBundleName("UI/ICONS/h1.png"), "ui_icons.u3dres");
}

TEST_F(AssetBundleCacheTest, ABundleThatFailsToOpenLeavesNoDependencyCounted) {
    // Only PANEL's own file is gone. Its dependencies could still open, so one left counted after
    // the failure would show up in the list.
    fs::remove(CacheDir() + PANEL);
    engine::LogCapture log;
    EXPECT_EQ(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_TRUE(log.Contains("Load AssetBundle failed: " + CacheDir() + PANEL));
    EXPECT_TRUE(cache.OpenBundleNames().empty());

    // A dependency that fails to open is skipped, and its dependent opens without it.
    fs::remove(CacheDir() + HERO);
    fs::copy_file(testing::PackedBundles() / PANEL, CacheDir() + PANEL);
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{FONTS, 1}, {UI, 1}, {PANEL, 1}}));
    // Opening the missing one later on its own is not undone by the dependent's close.
    fs::copy_file(testing::PackedBundles() / HERO, CacheDir() + HERO);
    // PANEL opened without HERO and so has no hold on it. Closing PANEL must not lower this count,
    // and HERO stays at 1.
    ASSERT_NE(cache.LoadAssetBundle(HERO), nullptr);
    cache.UnloadAssetBundle(PANEL);
    EXPECT_EQ(OpenCounts(), (Counts{{HERO, 1}}));
}

TEST_F(AssetBundleCacheTest, BundleNamesThatLeaveTheResourceDirectoryAreRefused) {
    // A real bundle one folder up, which a joined "../" name would reach.
    fs::copy_file(testing::PackedBundles() / UI, mRoot / "data" / "outside.u3dres");
    engine::LogCapture log;
    // The names include a step to the parent folder, an absolute path and a path that enters a
    // folder before climbing out. Each is refused for its form, and nothing is left open.
    for (const std::string name : {"../outside.u3dres", "/etc/passwd", "sub/../../outside.u3dres", ""}) {
        EXPECT_EQ(cache.LoadAssetBundle(name), nullptr) << name;
    }
    EXPECT_TRUE(cache.OpenBundleNames().empty());
    EXPECT_TRUE(log.Contains("not a plain file name"));
}

TEST_F(AssetBundleCacheTest, PackagedResourcesModeReadsThePackagedFolder) {
    fs::create_directories(mRoot / "streaming");
    // The folder is moved, not copied, so the bundles can now be found only at the packaged
    // location. The parent folder has to exist before the rename.
    fs::rename(CacheDir(), mRoot / "streaming" / "ResFiles");
    GameConst::GameState = true;
    // The flag is set first, because this call is what makes the cache take up the packaged
    // folder.
    cache.Initialize();
    EXPECT_EQ(cache.GetAssetPath(UI), (mRoot / "streaming" / "ResFiles" / UI).string());
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_EQ(cache.ReferenceCount(HERO), 1);
}

TEST_F(AssetBundleCacheTest, MissingManifestOrConfigurationIsLoggedAndLeavesAWorkingCache) {
    fs::remove(CacheDir() + "index.u3dres");
    engine::LogCapture log;
    cache.Initialize();
    EXPECT_TRUE(log.Contains("Load AssetBundle failed: " + CacheDir() + "index.u3dres"));
    // Without a manifest the bundle still opens, but alone, since nothing says what it depends on.
    ASSERT_NE(cache.LoadAssetBundle(PANEL), nullptr);
    EXPECT_EQ(OpenCounts(), (Counts{{PANEL, 1}})); // no dependencies known

    fs::remove(CacheDir() + "assetconfig.u3dres");
    cache.Initialize();
    // Without the configuration no path maps to a bundle name, so typed loads give null. Opening
    // bundles by name does not need it, as the manifest case above did not need the manifest.
    EXPECT_EQ(cache.GetAssetBundleName("UI/Main/bg.png"), std::nullopt);
    EXPECT_EQ(cache.LoadTexture("UI/Main/bg.png"), nullptr);
}

TEST_F(AssetBundleCacheTest, LinesAreWrittenOnlyWhileLoggingIsOn) {
    GameConst::LogState = false;
    engine::LogCapture log;
    // The load itself succeeds with logging off; only its line is left out.
    EXPECT_NE(cache.LoadTexture("UI/Main/bg.png"), nullptr);
    EXPECT_EQ(cache.GetAssetBundleName("Fx/a.png"), std::nullopt);
    EXPECT_FALSE(log.Contains("Load AssetBundle: "));
    EXPECT_FALSE(log.Contains("Failed to get AssetBundle name"));
}

TEST_F(AssetBundleCacheTest, FlagsAreASetAndShutdownClosesKeepingObjects) {
    cache.AddAssetFlag(UI);
    cache.AddAssetFlag(UI);
    cache.AddAssetFlag(HERO);
    EXPECT_EQ(cache.FlaggedBundles().size(), 2u);
    EXPECT_TRUE(cache.FlaggedBundles().Contains(UI));
    EXPECT_TRUE(cache.FlaggedBundles().Contains(HERO));
    // A whole list's names, some already flagged one by one, count once each.
    auto list = std::make_shared<const std::string>(std::string(UI) + "\nmain.u3dres\nmain.u3dres");
    std::string_view text(*list);
    // The three views point into the shared string, which is handed over with them. UI's name is 9
    // characters, so the second view covers 10 to 20, the third starts at 22, and the newlines
    // fall between them.
    cache.AddAssetFlags(list, {text.substr(0, UI.size()), text.substr(UI.size() + 1, 11), text.substr(UI.size() + 13)});
    EXPECT_EQ(cache.FlaggedBundles().size(), 3u);
    EXPECT_TRUE(cache.FlaggedBundles().Contains("main.u3dres"));
    // Flags match whole names, so the start of a flagged name is not enough.
    EXPECT_FALSE(cache.FlaggedBundles().Contains("main"));

    auto texture = cache.LoadTexture("UI/Main/bg.png");
    cache.Shutdown();
    EXPECT_TRUE(cache.OpenBundleNames().empty());
    EXPECT_TRUE(texture->IsAlive());
    // The manifest can still be asked after Shutdown but no longer knows any dependencies.
    EXPECT_TRUE(cache.Manifest()->GetAllDependencies(PANEL).empty());
}

TEST_F(AssetBundleCacheTest, UnusedAssetsOfClosedBundlesAreFreedAndHeldOnesKept) {
    auto held = cache.LoadUncachedAsset("UI/Main/photo.jpg");
    // The shared pointer is a temporary that ends with this line, leaving only the watcher, so
    // nothing here holds the text any more. The photo above stays held.
    engine::Ref<engine::Object> dropped(cache.LoadUncachedAsset("Config/readme.txt").get());
    ASSERT_TRUE(dropped); // kept by the engine after its bundle closed
    EXPECT_GE(AssetBundleCache::UnloadUnusedAssets(), 1u);
    EXPECT_FALSE(dropped);
    EXPECT_TRUE(held->IsAlive());

    // UnloadAsset destroys the object even though it is still held: the pointer remains usable for
    // the check, but the asset is no longer alive.
    AssetBundleCache::UnloadAsset(held.get());
    EXPECT_FALSE(held->IsAlive());
}

} // namespace
} // namespace skiff::host
