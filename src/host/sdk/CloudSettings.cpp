// Reading the account server's key and secret from the environment or the packaged settings.
#include "host/sdk/CloudSettings.h"

#include "engine/io/XmlDocument.h"
#include "host/core/GameConst.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace skiff::host {

namespace {

// Fills the key and the secret separately, first from the environment and then from the settings
// file, so one may come from each source. A missing or unparsable file is no error: Load returns
// what it has, and a value not found stays empty for the caller to check.
std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

} // namespace

CloudSettings CloudSettings::Load() {
    CloudSettings settings{Environment(KEY_ENVIRONMENT), Environment(SECRET_ENVIRONMENT)};
    // With both values set the file is not opened at all.
    if (!settings.CLOUD_KEY.empty() && !settings.CLOUD_SECRET.empty()) return settings;
    std::ifstream file(GameConst::GameSettingPath(), std::ios::binary);
    if (!file) return settings;
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto document = engine::XmlDocument::Parse(bytes);
    if (!document) return settings;
    for (const pugi::xml_node& element : document->ElementsNamed("cloudaccount")) {
        // An absent attribute reads as "", so a later element can still supply the value; the
        // first non-empty one wins.
        if (settings.CLOUD_KEY.empty()) settings.CLOUD_KEY = element.attribute("key").as_string();
        if (settings.CLOUD_SECRET.empty()) settings.CLOUD_SECRET = element.attribute("secret").as_string();
    }
    return settings;
}

} // namespace skiff::host
