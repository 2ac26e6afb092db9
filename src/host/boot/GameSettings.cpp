// Reading the packaged settings file.
#include "host/boot/GameSettings.h"

#include "engine/io/XmlDocument.h"
#include "host/boot/BootLog.h"
#include "host/core/GameConst.h"

#include <charconv>

namespace skiff::host {

namespace {

// A fixed set of six characters keeps the answer independent of the locale, and a negative char is
// simply no match.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

} // namespace

// Trims both ends, takes one optional plus sign, then lets from_chars read the rest: " +42\n"
// gives 42. `value` is written only on success, so a refused text leaves the caller's number as it
// was.
bool ParseVersionCode(std::string_view text, int32_t& value) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    std::string_view digits = text.substr(begin, end - begin);
    bool plus = digits.starts_with('+');
    if (plus) digits.remove_prefix(1);
    // from_chars accepts a minus but no plus, hence the plus removed by hand. Without this test
    // "+-5" would then pass as -5.
    if (digits.empty() || (plus && (digits.front() == '-' || digits.front() == '+'))) return false;
    int32_t parsed = 0;
    auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 10);
    // Both tests are needed: 2147483648 sets the error, while "12a" parses as 12 without one and
    // shows only in `rest` stopping before the end.
    if (error != std::errc() || rest != digits.data() + digits.size()) return false;
    value = parsed;
    return true;
}

engine::Result<GameSettings> ReadGameSettings(std::span<const uint8_t> bytes) {
    auto document = SKIFF_TRY_PREFIXED(engine::XmlDocument::Parse(bytes), "settings file: ");
    auto elements = document.ElementsNamed("gameconfig"); // sic: a fixed name
    if (elements.empty()) return engine::MakeError("settings file: no \"gameconfig\" element");
    GameSettings settings;
    // A bad version code in one element fails the whole read, even when another element was good.
    for (const pugi::xml_node& element : elements) {
        settings.channel = element.attribute("channel").value();
        settings.version = element.attribute("version").value();
        settings.server = element.attribute("server").value();
        settings.gameid = element.attribute("gameid").value();       // sic: a fixed name
        pugi::xml_attribute code = element.attribute("versioncode"); // sic: a fixed name
        if (!code) return engine::MakeError("settings file: \"gameconfig\" has no \"versioncode\"");
        if (!ParseVersionCode(code.value(), settings.versioncode)) {
            return engine::MakeError("settings file: \"versioncode\" '" + LoggedName(code.value()) +
                                     "' is not a 32-bit integer");
        }
    }
    return settings;
}

// LoadSetting calls this before it awaits LoadConfig; ExtractStream later compares AppVersion with
// the stored marker.
void ApplyGameSettings(const GameSettings& settings) {
    GameConst::AppChannel = settings.channel;
    GameConst::AppVersion = settings.version;
    GameConst::ConfigURI = settings.server;
    GameConst::APPGameID = settings.gameid;
    GameConst::Versioncode = settings.versioncode;
}

} // namespace skiff::host
