#pragma once
// The account server's key and secret. They are configuration, never code: the environment
// (SKIFF_CLOUD_KEY, SKIFF_CLOUD_SECRET) wins, else the packaged settings file's element
// <cloudaccount key="..." secret="..."/> (Setup/GameSetting.xml). They are never logged.

#include <string>

namespace skiff::host {

struct CloudSettings {
    static constexpr const char* KEY_ENVIRONMENT = "SKIFF_CLOUD_KEY";
    static constexpr const char* SECRET_ENVIRONMENT = "SKIFF_CLOUD_SECRET";

    std::string CLOUD_KEY;    // 16 printable ASCII characters; empty when not configured
    std::string CLOUD_SECRET; // 32 lower-case hexadecimal characters; empty when not configured

    // Read at each call, so a settings file written after start-up counts.
    static CloudSettings Load();
};

} // namespace skiff::host
