#pragma once
// The host's informational log line, written only while GameConst::LogState is on (scripts switch it);
// Util.Log is this for scripts, and subsystems below the utilities write through it directly.

#include "engine/io/Log.h"
#include "host/core/GameConst.h"

#include <string>
#include <string_view>

namespace skiff::host {

inline void LogInfo(std::string_view text) {
    if (GameConst::LogState) engine::Log::Info(text);
}

// The same line given in pieces, joined only while GameConst::LogState is on, so that a line nobody
// writes (every bundle open of a released game) costs no text.
template <typename... Pieces>
requires(sizeof...(Pieces) > 1) void LogInfo(const Pieces&... pieces) {
    if (!GameConst::LogState) return;
    std::string text;
    (text.append(std::string_view(pieces)), ...);
    engine::Log::Info(text);
}

} // namespace skiff::host
