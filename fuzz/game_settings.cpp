// Fuzz target: any bytes read as the packaged settings file; a result that is not an error must come from
// a "gameconfig" element with a version code.
#include "engine/io/Log.h"
#include "host/boot/GameSettings.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        skiff::engine::Log::SetStandardErrorEnabled(false);
        return true;
    }();
    (void)quiet;
    auto settings = skiff::host::ReadGameSettings(std::span<const uint8_t>(data, size));
    if (settings.Ok()) {
        std::string_view text(reinterpret_cast<const char*>(data), size);
        if (text.find("gameconfig") == std::string_view::npos) __builtin_trap();
        if (text.find("versioncode") == std::string_view::npos) __builtin_trap();
    }
    return 0;
}
