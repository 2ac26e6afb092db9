#pragma once
// SystemLanguage: the language the device's user runs the system in. On this desktop it comes from the
// POSIX locale of the process environment (LANGUAGE, then LC_ALL, LC_MESSAGES and LANG, as gettext
// reads them), so "zh_TW.UTF-8" is traditional Chinese and "C" is no language at all.

#include <string>
#include <string_view>

namespace skiff::engine {

enum class SystemLanguage {
    Unknown,
    Chinese, // no script or region given
    ChineseSimplified,
    ChineseTraditional,
    English,
    German,
    French,
    Spanish,
    Turkish,
    Korean,
    Japanese,
    Russian,
    Portuguese,
    Italian,
    Arabic,
    Thai,
    Vietnamese,
    Indonesian,
};

// The language's English name ("ChineseTraditional", "English", "Unknown").
std::string_view SystemLanguageName(SystemLanguage language);

// A locale name such as "de_DE.UTF-8", "zh_Hant_TW", "zh-CN" or "en"; Unknown for "C", "POSIX", empty
// text and languages not listed.
SystemLanguage LanguageOfLocale(std::string_view locale);

// The language of this process's locale environment.
SystemLanguage DetectSystemLanguage();

} // namespace skiff::engine
