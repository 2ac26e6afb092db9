#pragma once
// The asset-bundle manager's log lines: ordinary lines, written only while the host's logging switch
// (GameConst::LogState) is on, as every conditional host log line is.

#include "engine/io/Log.h"
#include "host/core/GameConst.h"

#include <string_view>

namespace skiff::host {

inline void AssetLog(std::string_view line) {
    if (GameConst::LogState) engine::Log::Info(line);
}

} // namespace skiff::host
