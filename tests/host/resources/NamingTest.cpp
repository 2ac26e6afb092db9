// The asset configuration text and the bundle naming rules, with the runtime's case-insensitive cache.
#include "engine/io/Log.h"
#include "host/resources/AssetBundleNaming.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Checks how configuration text becomes keys with modes 1 to 4, and how those pick the bundle of
// an asset path. Strict parsing refuses a text with a malformed line, while lenient parsing keeps
// what it can and lists the rest. The naming cases go from ResolveBundleName, which depends on its
// arguments alone, to AssetBundleNaming, whose cache makes an answer depend on earlier calls. This
// helper throws the parser's message, so a mistake in a test's own configuration ends that test
// with the reason.
AssetConfig Config(std::string_view text) {
    auto config = AssetConfig::Parse(text);
    if (!config) throw std::runtime_error(config.ErrorText());
    return std::move(config).Value();
}

TEST(AssetConfig, StrictReadingRefusesEveryMalformedLineNamingIt) {
    struct Case {
        const char* text;
        const char* fragment;
    };
    const Case cases[] = {
        {"UI|1\nAudio", "line 2: 'Audio' is not <key>|<mode>"},
        {"UI|one", "line 1: the mode 'one' of 'UI' is not a number"},
        {"UI|0", "the mode 0 of 'UI' is not 1 to 4"},
        {"UI|5", "the mode 5 of 'UI' is not 1 to 4"},
        {"UI|1\n\nAudio|2", "line 2: empty line"},
        {"UI|1\n", "line 2: empty line"},
        {"", "line 1: empty line"},
        {"UI|1\nUI|2", "line 2: the key 'UI' is configured twice"},
        {"UI/Icons/Hero|1", "more than two segments"},
        {"UI/|1", "empty segment"},
        {"|1", "the key is empty"},
        {"UI|1|2", "more than one '|'"},
    };
    for (const Case& c : cases) {
        auto config = AssetConfig::Parse(c.text);
        ASSERT_FALSE(config.Ok()) << c.text;
        EXPECT_NE(config.ErrorText().find(c.fragment), std::string::npos) << c.text << " -> " << config.ErrorText();
    }
}

TEST(AssetConfig, KeysAreCaseSensitiveAndModesMayCarryALineEndsCarriageReturn) {
    // Whitespace around a mode is dropped, so "1\r" reads as 1 and " 2 " as 2. A two-level key
    // such as "ui/Icons" needs no entry for its first segment.
    AssetConfig config = Config("UI|1\r\nui/Icons|3\nAudio| 2 ");
    EXPECT_EQ(config.Find("UI"), 1);
    EXPECT_EQ(config.Find("ui"), std::nullopt);
    EXPECT_EQ(config.Find("ui/Icons"), 3);
    EXPECT_EQ(config.Find("Audio"), 2);
}

TEST(AssetConfig, LenientReadingKeepsTheGoodLinesAndReportsTheRest) {
    std::vector<std::string> problems;
    AssetConfig config = AssetConfig::ParseLenient("UI|1\nbroken\nAudio|9\n\nAudio|2\nUI|4\n", &problems);
    EXPECT_EQ(config.Entries(), (std::map<std::string, int32_t, std::less<>>{{"Audio", 2}, {"UI", 4}}));
    // The empty "line" after the final line feed is not a problem; the one in the middle is.
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_NE(problems[0].find("line 2"), std::string::npos);
    EXPECT_NE(problems[1].find("line 3"), std::string::npos);
    EXPECT_NE(problems[2].find("line 4"), std::string::npos);
}

TEST(BundleNaming, EachModeGroupsPathsAsConfigured) {
    // Mode 1 and mode 4 on a top-level key give one bundle for the whole folder, mode 2 one per
    // file, and mode 3 one per subfolder. A two-level key is tried before the top one:
    // "UI/Icons/Hero/Big/h1.png" meets UI/Icons with mode 3, so its first three segments,
    // lowercased and joined by underscores, give ui_icons_hero.
    AssetConfig config = Config("UI|1\nUI/Icons|3\nAudio|2\nFx|4\nMaps|3\nMaps/World|2\nLua64|1");
    struct Case {
        const char* path;
        std::optional<std::string> bundle;
    };
    const Case cases[] = {
        {"UI/Main/bg.png", "ui.u3dres"},
        {"UI/Icons/Hero/h1.png", "ui_icons_hero.u3dres"},
        {"UI/Icons/Hero/Big/h1.png", "ui_icons_hero.u3dres"},
        {"UI/Icons/h1.png", "ui_icons.u3dres"}, // exactly three segments: the two-level folder
        {"Audio/Sound/ui_1001.mp3", "audio_sound_ui_1001.u3dres"},
        {"Audio/v1.2/click.wav", "audio_v1.u3dres"}, // cut at the first dot, in a folder name too
        {"Audio/Sound/noextension", "audio_sound_noextension.u3dres"},
        {"Fx/a.png", "fx.u3dres"},
        {"Fx/Deep/er/a.png", "fx.u3dres"},
        {"Maps/Town/a.png", "maps_town.u3dres"},       // top-level mode 3: segment 0 and 1
        {"Maps/Town/Inner/a.png", "maps_town.u3dres"}, // "Maps/Town" is no key, so the top key decides
        {"Maps/World/Tiles/a.png", "maps_world_tiles_a.u3dres"},
        {"Maps/World.png", "maps_world.png.u3dres"}, // two segments never use a two-level key
        {"Maps", std::nullopt},                      // mode 3 needs a second segment
        {"Lua64/main.lua", "lua64.u3dres"},
        {"Sky/a.png", std::nullopt},
        {"ui/Main/bg.png", std::nullopt}, // keys match case-sensitively
        {"", std::nullopt},
        {"/UI/a.png", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveBundleName(config, c.path, ".u3dres"), c.bundle) << c.path;
    EXPECT_EQ(ResolveBundleName(config, "UI/a.png", ".ab"), "ui.ab");
}

TEST(BundleNaming, TheFirstResolutionOfAPathDecidesForEverySpellingOfIt) {
    AssetBundleNaming naming(Config("UI|1\nUI/Icons|3"), ".u3dres");
    engine::LogCapture log;
    // A spelling no key covers fails, is logged, and is not cached, so a later call tries again.
    EXPECT_EQ(naming.GetAssetBundleName("ui/icons/h1.png"), std::nullopt);
    EXPECT_TRUE(log.Contains("Failed to get AssetBundle name: ui/icons/h1.png"));
    EXPECT_EQ(naming.CachedCount(), 0u);

    // "UI/ICONS" is not the key "UI/Icons", so the top key decides and gives ui.u3dres. That
    // answer is cached without regard to case, and the next two spellings receive it, though on
    // its own the second would resolve to ui_icons.u3dres and the third to nothing.
    EXPECT_EQ(naming.GetAssetBundleName("UI/ICONS/h1.png"), "ui.u3dres");
    EXPECT_EQ(naming.GetAssetBundleName("UI/Icons/h1.png"), "ui.u3dres");
    EXPECT_EQ(naming.GetAssetBundleName("ui/icons/h1.png"), "ui.u3dres");
    EXPECT_EQ(naming.CachedCount(), 1u);

    // The same configuration asked in the other order: the exact spelling comes first, so its
    // answer now serves the capitalized one.
    AssetBundleNaming fresh(Config("UI|1\nUI/Icons|3"), ".u3dres");
    EXPECT_EQ(fresh.GetAssetBundleName("UI/Icons/h1.png"), "ui_icons.u3dres");
    EXPECT_EQ(fresh.GetAssetBundleName("UI/ICONS/h1.png"), "ui_icons.u3dres");
}

TEST(BundleNaming, FixedNamesAndAssetNames) {
    // The language goes between the stem and the extension of the font bundle: fonts_text + en +
    // .u3dres. An empty language changes nothing, and ui.u3dres keeps its name in any case.
    EXPECT_EQ(BundleFileName("fonts_text.u3dres", "en"), "fonts_texten.u3dres");
    EXPECT_EQ(BundleFileName("fonts_text.u3dres", ""), "fonts_text.u3dres");
    EXPECT_EQ(BundleFileName("ui.u3dres", "en"), "ui.u3dres");
    EXPECT_EQ(AssetNameOf("UI/Main/bg.png"), "bg");
    // Only the last extension is cut, so "main.lua.bytes" leaves "main.lua".
    EXPECT_EQ(AssetNameOf("Lua64/main.lua.bytes"), "main.lua");
    EXPECT_EQ(AssetNameOf("Views/Panel"), "Panel");
    EXPECT_TRUE(IsPlainBundleName("ui.u3dres"));
    // A plain name is a single file name: an empty string, a parent step, either kind of slash and
    // a colon each rule it out.
    for (const char* bad : {"", "..", "../ui.u3dres", "a/b.u3dres", "/ui.u3dres", "a\\b", "c:ui"}) {
        EXPECT_FALSE(IsPlainBundleName(bad)) << bad;
    }
}

} // namespace
} // namespace skiff::host
