#pragma once
// Silences the engine log for fuzz targets: a refused input logs its reason, and a million log lines would
// drown libFuzzer's own output.
#include "engine/io/Log.h"

namespace skiff::fuzz {

inline void QuietLog() {
    static const bool quiet = [] {
        skiff::engine::Log::SetStandardErrorEnabled(false);
        return true;
    }();
    (void)quiet;
}

} // namespace skiff::fuzz
