// Locale names to languages.
#include "engine/device/SystemLanguage.h"

#include <array>
#include <cctype>
#include <cstdlib>
#include <utility>

namespace skiff::engine {

namespace {

// Turns the locale names found in the process environment into one SystemLanguage. Detection goes
// through the environment variables in order of precedence and passes the chosen text to the
// locale parser. The parser lowercases it, cuts it down to language, script and region, settles
// Chinese by script or region, and looks other codes up in a table. No result is cached, so each
// detection reads the environment anew.
std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

} // namespace

std::string_view SystemLanguageName(SystemLanguage language) {
    switch (language) {
    case SystemLanguage::Unknown: return "Unknown";
    case SystemLanguage::Chinese: return "Chinese";
    case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
    case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
    case SystemLanguage::English: return "English";
    case SystemLanguage::German: return "German";
    case SystemLanguage::French: return "French";
    case SystemLanguage::Spanish: return "Spanish";
    case SystemLanguage::Turkish: return "Turkish";
    case SystemLanguage::Korean: return "Korean";
    case SystemLanguage::Japanese: return "Japanese";
    case SystemLanguage::Russian: return "Russian";
    case SystemLanguage::Portuguese: return "Portuguese";
    case SystemLanguage::Italian: return "Italian";
    case SystemLanguage::Arabic: return "Arabic";
    case SystemLanguage::Thai: return "Thai";
    case SystemLanguage::Vietnamese: return "Vietnamese";
    case SystemLanguage::Indonesian: return "Indonesian";
    }
    // Reached only by a value that matches none of the enumerators, since each of them returns
    // above.
    return "Unknown";
}

SystemLanguage LanguageOfLocale(std::string_view locale) {
    // Drop the encoding and modifier ("zh_TW.UTF-8@euro" -> "zh_tw").
    std::string name = Lower(locale.substr(0, locale.find_first_of(".@")));
    // With one separator, "zh-CN" and "zh_CN" take the same path: code "zh", rest "cn".
    for (char& c : name)
        if (c == '-') c = '_';
    // Without a '_' the find gives npos and substr keeps the whole name, so "en" is its own code.
    std::string_view code = std::string_view(name).substr(0, name.find('_'));
    if (code == "zh") {
        if (name == "zh") return SystemLanguage::Chinese;
        // The code ended at index 2 and the name is longer than "zh", so a '_' sits there and
        // offset 3 is in bounds; "zh_" merely leaves rest empty.
        std::string_view rest = std::string_view(name).substr(3);
        // A script, when given, decides; otherwise the region does.
        if (rest.starts_with("hant")) return SystemLanguage::ChineseTraditional;
        if (rest.starts_with("hans")) return SystemLanguage::ChineseSimplified;
        // Scripts match as prefixes, so "hant_tw" passes above; a region must be the whole rest.
        if (rest == "tw" || rest == "hk" || rest == "mo") return SystemLanguage::ChineseTraditional;
        if (rest == "cn" || rest == "sg") return SystemLanguage::ChineseSimplified;
        return SystemLanguage::Chinese;
    }
    static constexpr std::array<std::pair<std::string_view, SystemLanguage>, 14> CODES{{
        {"en", SystemLanguage::English},
        {"de", SystemLanguage::German},
        {"fr", SystemLanguage::French},
        {"es", SystemLanguage::Spanish},
        {"tr", SystemLanguage::Turkish},
        {"ko", SystemLanguage::Korean},
        {"ja", SystemLanguage::Japanese},
        {"ru", SystemLanguage::Russian},
        {"pt", SystemLanguage::Portuguese},
        {"it", SystemLanguage::Italian},
        {"ar", SystemLanguage::Arabic},
        {"th", SystemLanguage::Thai},
        {"vi", SystemLanguage::Vietnamese},
        {"id", SystemLanguage::Indonesian},
    }};
    // The whole code must match, so "eng" is not taken for "en".
    for (const auto& [prefix, language] : CODES)
        if (code == prefix) return language;
    return SystemLanguage::Unknown;
}

SystemLanguage DetectSystemLanguage() {
    // LANGUAGE is a colon-separated list of preferences; its first entry counts.
    if (const char* list = std::getenv("LANGUAGE"); list != nullptr && *list != '\0') {
        std::string_view first(list);
        SystemLanguage language = LanguageOfLocale(first.substr(0, first.find(':')));
        // An unlisted first entry falls through to the variables below; the later entries of the
        // list are not tried.
        if (language != SystemLanguage::Unknown) return language;
    }
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable with text settles the answer, even as Unknown: LC_ALL=C with
        // LANG=de_DE gives Unknown, not German.
        if (value != nullptr && *value != '\0') return LanguageOfLocale(value);
    }
    return SystemLanguage::Unknown;
}

} // namespace skiff::engine
