// The language manager's choice (configuration, stored choice, device language, default), its font-set
// suffixes and the fonts bundle they name, the locale names of this desktop, and the picture components.
#include "MediaHost.h"

#include "engine/device/SystemLanguage.h"
#include "engine/io/StoredSettings.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/LangUIComponents.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace skiff::host::testing {
namespace {

using engine::SystemLanguage;

// Checks how the language is chosen, which font set and pictures follow from it, and how locale
// names map to languages. The fixture launches a host on the packed media content. Choose sets the
// configuration, stored settings and device language before it initialises a new manager, while
// the font and picture cases use the manager that start-up added. The picture components read the
// current language when they join the scene, so Change has to come first. The locale case needs no
// host and works on strings and environment variables.
class LangGameMgrTest : public MediaHostTest {
protected:
    // Launch uses a fatal assertion, so when the host does not start gtest skips the case's body
    // and mApplication is not used while null.
    void SetUp() override { Launch(); }

    // A manager fresh from construction, initialised with these inputs.
    LangGameMgr& Choose(const std::string& fixed, const std::string& configuredDefault, const std::string& stored,
                        SystemLanguage device) {
        // Both keys are written on each call, even when empty, so that a value from an earlier
        // table row cannot carry over.
        GameConfig::Add("KOLTALANG", fixed);
        GameConfig::Add("DEFAULTLANG", configuredDefault);
        // Stored settings outlive a manager. Without this, the "KR" stored for the first row would
        // still decide the rows that expect no stored choice.
        GameConst::Settings()->DeleteAll();
        if (!stored.empty()) GameConst::Settings()->SetString(LangGameMgr::langSAVE_KEY, stored);
        App().GetDevice().SetLanguage(device);
        LangGameMgr& lang = App().GetWorld().CreateObject("Lang").AddComponent<LangGameMgr>();
        // Initialize reads the inputs set above, so it has to come after them.
        lang.Initialize();
        return lang;
    }
};

// The rows show the order of precedence: the fixed language, the stored choice, the device
// language, then the default. Among the devices tried, English and the Chinese variants decide the
// language, while Korean, Japanese and German ones fall through to the default, even though KR and
// DE are known codes with font sets.
TEST_F(LangGameMgrTest, TheLanguageComesFromConfigurationStoredChoiceDeviceOrDefault) {
    struct Case {
        const char* name;
        const char* fixed;
        const char* configuredDefault;
        const char* stored;
        SystemLanguage device;
        const char* language;
        const char* langDefault;
        const char* font;
    };
    // In the first row langDEFAULT stays "EN" although "FR" is configured, because a fixed
    // language ends the choice before the configured default is taken up. The last two rows trace
    // the font fallback: "TR" has no entry, so the default "EN" gives "en"; neither "QQ" nor its
    // default "XY" has one, so the suffix is empty.
    const Case cases[] = {
        {"fixed wins over the stored choice", "DE", "FR", "KR", SystemLanguage::English, "DE", "EN", "eu"},
        {"stored choice", "", "", "KR", SystemLanguage::English, "KR", "EN", "kr"},
        {"Korean device, nothing else", "", "", "", SystemLanguage::Korean, "EN", "EN", "en"},
        {"configured default, Japanese device", "", "FR", "", SystemLanguage::Japanese, "FR", "FR", "eu"},
        {"traditional Chinese device", "", "", "", SystemLanguage::ChineseTraditional, "HK", "EN", "hk"},
        {"simplified Chinese device", "", "", "", SystemLanguage::ChineseSimplified, "ZH", "EN", "zh"},
        {"unspecified Chinese device", "", "", "", SystemLanguage::Chinese, "ZH", "EN", "zh"},
        {"English device over a configured default", "", "DE", "", SystemLanguage::English, "EN", "DE", "en"},
        {"German device", "", "", "", SystemLanguage::German, "EN", "EN", "en"},
        {"stored TR has no font set of its own", "", "", "TR", SystemLanguage::Unknown, "TR", "EN", "en"},
        {"unknown codes have no font set at all", "", "XY", "QQ", SystemLanguage::Unknown, "QQ", "XY", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LangGameMgr& lang = Choose(c.fixed, c.configuredDefault, c.stored, c.device);
        EXPECT_EQ(lang.Current(), c.language);
        EXPECT_EQ(lang.langDEFAULT, c.langDefault);
        EXPECT_EQ(lang.Font(), c.font);
        EXPECT_TRUE(lang.isInit);
    }
    // One capture spans the whole table, so these lines may come from any row. They show which
    // branch of the choice was taken, for example "fix" for a configured language.
    EXPECT_TRUE(log.Contains("fix Language: DE"));
    EXPECT_TRUE(log.Contains("langDEFAULT Language: FR"));
    EXPECT_TRUE(log.Contains("System Language: ChineseTraditional"));
    EXPECT_TRUE(log.Contains("Current Language: HK"));
    EXPECT_TRUE(log.Contains("System Language Current : QQ"));
}

TEST_F(LangGameMgrTest, AChangeIsStoredAndTheDefaultIsCaseSensitive) {
    LangGameMgr& lang = Choose("", "", "", SystemLanguage::English);
    EXPECT_TRUE(lang.IsDefaultLang());
    // "en" and "EN" are different codes here. The value is stored exactly as given, with no change
    // of case.
    lang.Change("en");
    EXPECT_FALSE(lang.IsDefaultLang());
    EXPECT_EQ(GameConst::Settings()->GetString(LangGameMgr::langSAVE_KEY), "en");
    EXPECT_EQ(lang.Font(), "en") << "\"en\" has no entry: the default's suffix";
    lang.Change("FR");
    EXPECT_EQ(lang.Current(), "FR");
    EXPECT_EQ(lang.Font(), "eu");
    // Choose clears the settings, so "FR" is passed in again to stand for the choice kept from the
    // previous run.
    LangGameMgr& next = Choose("", "", "FR", SystemLanguage::English);
    EXPECT_EQ(next.Current(), "FR") << "the stored choice at the next start";
}

// The caller asks for fonts_text.u3dres whatever the language; the asset manager inserts the
// suffix before the extension. "FR" has the suffix "eu", which gives fonts_texteu.u3dres.
TEST_F(LangGameMgrTest, TheFontsBundleIsReadFromTheFileOfTheLanguagesFontSet) {
    LangGameMgr* lang = MgrUtil::GetLangGameMgr();
    ASSERT_NE(lang, nullptr) << "added by the start-up chain";
    AssetGameMgr* assets = MgrUtil::GetAssetGameMgr();
    GameConfig::Add("KOLTALANG", "FR");
    // The manager was already initialised at launch, so it must run again to see the language just
    // configured.
    lang->Initialize();
    EXPECT_TRUE(assets->GetAssetPath("fonts_text.u3dres").ends_with("/fonts_texteu.u3dres"));
    EXPECT_NE(assets->LoadAssetBundle("fonts_text.u3dres"), nullptr);
    auto text = assets->LoadAsset<engine::TextAsset>("fonts_text.u3dres", "lang");
    ASSERT_NE(text, nullptr);
    // The text inside the bundle names its font set, which proves that the right file was opened
    // and not just that the path looked right.
    EXPECT_EQ(text->Text(), "eu");
    // The same logical name is loaded again below for English, so the French bundle is released
    // first.
    assets->UnloadAssetBundle("fonts_text.u3dres");

    // The English font set is not in the content: the bundle is missing, logged, nothing breaks.
    lang->Change("EN");
    EXPECT_TRUE(assets->GetAssetPath("fonts_text.u3dres").ends_with("/fonts_texten.u3dres"));
    EXPECT_EQ(assets->LoadAssetBundle("fonts_text.u3dres"), nullptr);
    EXPECT_TRUE(log.Contains("fonts_texten.u3dres"));
}

// Each picture in the content has its own width within its folder, so the width alone tells which
// file was loaded. French "title" gives 6 from title_FR.png, while English has no variant and gets
// the common 3. For "sky" it is the other way round: English finds 7 and French falls back to 2.
TEST_F(LangGameMgrTest, PicturesLoadTheLanguageVariantAndFallBackToTheCommonOne) {
    struct Case {
        const char* language;
        bool texture; // LangUITexture, else LangUIImage
        const char* folder;
        const char* name;
        int width; // 0: no picture at all
    };
    const Case cases[] = {
        {"FR", false, "shop", "title", 6}, {"EN", false, "shop", "title", 3}, {"FR", false, "shop", "icon", 5},
        {"FR", false, "shop", "none", 0},  {"EN", true, "bg", "sky", 7},      {"FR", true, "bg", "sky", 2},
        {"FR", true, "bg", "cloud", 0},
    };
    LangGameMgr* lang = MgrUtil::GetLangGameMgr();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.folder + "/" + c.name);
        lang->Change(c.language);
        // Fields are set before the object joins the scene, as a template sets them.
        auto tree = App().GetWorld().CreateDetached("Picture", engine::TransformKind::Rect);
        // -1 matches no expected width, so a branch that failed to set it could not pass
        // unnoticed.
        int width = -1;
        if (c.texture) {
            auto& image = tree->AddComponent<engine::RawImage>();
            auto& follower = tree->AddComponent<LangUITexture>();
            follower.folder = c.folder;
            follower.name = c.name;
            App().GetWorld().Attach(std::move(tree), nullptr);
            // No frame has run since Attach, so the component found its image and loaded the
            // picture while joining the scene.
            EXPECT_EQ(follower.langImage.Get(), &image);
            width = image.GetTexture() != nullptr ? image.GetTexture()->Width() : 0;
            if (c.width > 0) {
                // The texture component also resizes the rectangle to the picture; with no picture
                // there is no size to compare.
                EXPECT_EQ(image.GetScreenObject().GetRectTransform()->SizeDelta().x, static_cast<float>(c.width));
            }
        } else {
            auto& image = tree->AddComponent<engine::Image>();
            auto& follower = tree->AddComponent<LangUIImage>();
            follower.module = c.folder;
            follower.sprite = c.name;
            App().GetWorld().Attach(std::move(tree), nullptr);
            EXPECT_EQ(follower.langImage.Get(), &image);
            width = image.GetSprite() != nullptr ? static_cast<int>(image.GetSprite()->GetRect().width) : 0;
        }
        EXPECT_EQ(width, c.width);
    }
}

// The encoding after "." and the modifier after "@" are ignored, and "-" separates as well as "_".
// A script outranks a region: zh_Hans_HK is simplified although zh_HK alone is traditional. A bare
// "zh" stays unspecified.
TEST(SystemLanguage, LocaleNamesOfThisDesktopMapToLanguages) {
    struct Case {
        const char* locale;
        SystemLanguage language;
    };
    const Case cases[] = {
        {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh-Hant-SG", SystemLanguage::ChineseTraditional},
        {"zh_CN.GB2312", SystemLanguage::ChineseSimplified},
        {"zh_Hans_HK", SystemLanguage::ChineseSimplified},
        {"zh", SystemLanguage::Chinese},
        {"en_US.UTF-8", SystemLanguage::English},
        {"de_DE@euro", SystemLanguage::German},
        {"ko_KR", SystemLanguage::Korean},
        {"tr", SystemLanguage::Turkish},
        {"C", SystemLanguage::Unknown},
        {"POSIX", SystemLanguage::Unknown},
        {"", SystemLanguage::Unknown},
        {"xx_YY", SystemLanguage::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::LanguageOfLocale(c.locale), c.language) << c.locale;

    ::setenv("LANGUAGE", "", 1);
    ::setenv("LC_ALL", "", 1);
    ::setenv("LC_MESSAGES", "fr_FR.UTF-8", 1);
    ::setenv("LANG", "en_GB.UTF-8", 1);
    // LANGUAGE and LC_ALL are set but empty, and an empty variable counts as not set, so the
    // search goes on to LC_MESSAGES.
    EXPECT_EQ(engine::DetectSystemLanguage(), SystemLanguage::French) << "LC_MESSAGES before LANG";
    ::setenv("LANGUAGE", "zh_TW:en", 1);
    // LANGUAGE may hold a list separated by colons; its first entry, zh_TW, decides.
    EXPECT_EQ(engine::DetectSystemLanguage(), SystemLanguage::ChineseTraditional) << "LANGUAGE first";
    ::unsetenv("LANGUAGE");
    ::unsetenv("LC_MESSAGES");
    ::unsetenv("LANG");
    // LC_ALL is still present but empty, so no variable names a locale any more.
    EXPECT_EQ(engine::DetectSystemLanguage(), SystemLanguage::Unknown);
}

} // namespace
} // namespace skiff::host::testing
