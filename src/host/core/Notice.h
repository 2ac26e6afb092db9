#pragma once
// Names of the start-up and preload notifications, and of the worker's jobs and events.

#include <string_view>

namespace skiff::host {

struct Notice {
    static constexpr std::string_view SPLASH = "Splash";                     // sic: a fixed name
    static constexpr std::string_view PRELOAD = "Preload";                   // sic: a fixed name
    static constexpr std::string_view STARTUP = "Startup";                   // sic: a fixed name
    static constexpr std::string_view UPDATE_PROGRESS = "UpdateProgress";    // sic: the label players see
    static constexpr std::string_view UPDATE_FINISH = "UpdateVersionFinish"; // sic: a fixed name
    // The boot's requests to the start-up chain: put up a new preload screen (the game restart), and show or
    // hide its loading parts (body: bool). The boot sends them so that it never reaches the screen itself.
    static constexpr std::string_view SHOW_PRELOAD = "ShowPreload";
    static constexpr std::string_view PRELOAD_LOADING = "PreloadLoading";
    static constexpr std::string_view EXTRACT_FILE = "ExtractFile";     // sic: a fixed name
    static constexpr std::string_view EXTRACT_UPDATE = "ExtractUpdate"; // sic: a fixed name
    static constexpr std::string_view EXTRACT_FINISH = "ExtractFinish"; // sic: a fixed name
    static constexpr std::string_view EXTRACT_STREAM = "ExtractStream"; // sic: a fixed name
};

} // namespace skiff::host
