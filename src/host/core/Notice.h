#pragma once
// Names of the start-up and preload notifications, and of the worker's jobs and events.

#include <string_view>

namespace skiff::host {

struct Notice {
    static constexpr std::string_view SPLASH = "Splash";
    static constexpr std::string_view PRELOAD = "Preload";
    static constexpr std::string_view STARTUP = "Startup";
    static constexpr std::string_view UPDATE_PROGRESS = "UpdateProgress";
    static constexpr std::string_view UPDATE_FINISH = "UpdateVersionFinish";
    static constexpr std::string_view EXTRACT_FILE = "ExtractFile";
    static constexpr std::string_view EXTRACT_UPDATE = "ExtractUpdate";
    static constexpr std::string_view EXTRACT_FINISH = "ExtractFinish";
    static constexpr std::string_view EXTRACT_STREAM = "ExtractStream";
};

} // namespace skiff::host
