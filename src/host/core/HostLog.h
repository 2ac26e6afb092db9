#pragma once
// The host's informational log line, written only while GameConst::LogState is on (scripts switch it);
// Util.Log is this for scripts.

#include "engine/io/Log.h"
#include "host/core/GameConst.h"

#include <string_view>

namespace skiff::host {

inline void LogInfo(std::string_view text) {
    if (GameConst::LogState) engine::Log::Info(text);
}

} // namespace skiff::host
