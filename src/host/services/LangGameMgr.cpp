// Choosing the language, and the font-set suffixes.
#include "host/services/LangGameMgr.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/io/StoredSettings.h"
#include "engine/loop/App.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/services/Util.h"

namespace skiff::host {

// Settles on one language code, keeps it in mValue and turns it into a font-set suffix when asked.
// Initialize has to run first, because it fills the table that FontOf searches; until then Font
// gives "". Change only replaces the code and stores it, so a stored choice takes part in the next
// Initialize. The asset bundles reach Font through the callback from FontSuffixSource, which sees
// whatever language is set at the moment it is called.
void LangGameMgr::Initialize() {
    langFonts = {{"ZH", "zh"}, {"HK", "hk"}, {"EN", "en"}, {"DE", "eu"}, {"FR", "eu"}, {"KR", "kr"}};
    GameMgr::Initialize();

    std::string fixed = GameConfig::Get("KOLTALANG");
    // A fixed language returns before "DEFAULTLANG" is read, so langDEFAULT keeps its earlier
    // value, and a stored choice is neither used nor erased.
    if (!fixed.empty()) {
        Util::Log("fix Language: " + fixed);
        mValue = fixed;
        Util::Log("System Language Current : " + mValue);
        return;
    }
    std::string configuredDefault = GameConfig::Get("DEFAULTLANG");
    if (!configuredDefault.empty()) {
        langDEFAULT = configuredDefault;
        Util::Log("langDEFAULT Language: " + configuredDefault);
    }
    engine::StoredSettings* settings = GameConst::Settings();
    std::string chosen = settings != nullptr ? settings->GetString(langSAVE_KEY) : std::string();
    // Only an empty stored choice lets the device decide. That result is not written back, so the
    // device is asked again at the next start until Change stores something.
    if (chosen.empty()) {
        engine::SystemLanguage system = GetApp().GetDevice().Language();
        Util::Log("System Language: " + std::string(engine::SystemLanguageName(system)));
        switch (system) {
        case engine::SystemLanguage::Chinese:
        case engine::SystemLanguage::ChineseSimplified: chosen = ZH; break;
        case engine::SystemLanguage::ChineseTraditional: chosen = HK; break;
        case engine::SystemLanguage::English: chosen = EN; break;
        default: chosen = langDEFAULT; break;
        }
    }
    Util::Log("Current Language: " + chosen);
    mValue = chosen;
    Util::Log("System Language Current : " + mValue);
}

void LangGameMgr::Change(const std::string& value) {
    mValue = value;
    if (engine::StoredSettings* settings = GameConst::Settings()) settings->SetString(langSAVE_KEY, value);
}

// The pointer refers into langFonts and holds only while that table is unchanged. "DE" and "FR"
// both give "eu"; "ES" has no row and gives nullptr.
const std::string* LangGameMgr::FontOf(const std::string& code) const {
    for (const auto& [language, suffix] : langFonts)
        if (language == code) return &suffix;
    return nullptr;
}

std::string LangGameMgr::Font() const {
    if (const std::string* suffix = FontOf(mValue)) return *suffix;
    // A code without a row borrows the default's fonts: "TR" with langDEFAULT "EN" gives "en".
    if (const std::string* suffix = FontOf(langDEFAULT)) return *suffix;
    return {};
}

AssetBundleCache::FontSuffixSource LangGameMgr::FontSuffixSource() {
    return [] {
        LangGameMgr* lang = MgrUtil::GetLangGameMgr();
        SKIFF_LOG_RETURN_IF(lang == nullptr, engine::Log::Error,
                            "AssetGameMgr: no language manager to name the font set of 'fonts_text.u3dres'",
                            std::string());
        return lang->Font();
    };
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
LangGameMgr* MgrUtil::GetLangGameMgr() { return AppFacade::Instance().GetManager<LangGameMgr>(); }

} // namespace skiff::host
