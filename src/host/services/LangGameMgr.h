#pragma once
// LangGameMgr: the language the game runs in, chosen once at start-up (the configuration's "KOLTALANG",
// else the player's stored choice "GAMELANGUAGE", else the device's system language, else the default),
// a new choice remembered, and the font-set suffix of the language, which names the fonts bundle.

#include "host/core/GameMgr.h"
#include "host/resources/AssetBundleCache.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skiff::host {

class LangGameMgr : public GameMgr {
    SKIFF_COMPONENT(LangGameMgr)
public:
    // Language codes and the stored-setting key, as scripts and saved data know them.
    static constexpr std::string_view ZH = "ZH";
    static constexpr std::string_view HK = "HK";
    static constexpr std::string_view EN = "EN";
    static constexpr std::string_view DE = "DE";
    static constexpr std::string_view ES = "ES";
    static constexpr std::string_view FR = "FR";
    static constexpr std::string_view TR = "TR";
    static constexpr std::string_view KR = "KR";
    static constexpr std::string_view langSAVE_KEY = "GAMELANGUAGE"; // sic: a fixed name

    // "EN", replaced by the configuration's "DEFAULTLANG" when set.
    std::string langDEFAULT = std::string(EN);
    // Language code -> font-set suffix, in the order Initialize fills it.
    std::vector<std::pair<std::string, std::string>> langFonts;

    // Builds the font table and chooses the language.
    void Initialize() override;
    const std::string& Current() const { return mValue; }
    // Makes `value` the language (not validated) and stores it as the player's choice. Screens on show
    // are not refreshed.
    void Change(const std::string& value);
    // Exact and case-sensitive: "en" is not the default "EN".
    bool IsDefaultLang() const { return mValue == langDEFAULT; }
    // The current language's font-set suffix, else the default language's, else "".
    std::string Font() const;

    // What the asset-bundle manager asks for the fonts bundle's suffix: the registered language
    // manager's Font(). Without a language manager it logs an error and gives "".
    static AssetBundleCache::FontSuffixSource FontSuffixSource();

private:
    const std::string* FontOf(const std::string& code) const;

    std::string mValue;
};

} // namespace skiff::host
