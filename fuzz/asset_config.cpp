// Fuzz target: the asset configuration text ("AssetConfig", lines of "<key>|<mode>"). The strict reading
// and the lenient one must agree on every text the strict one accepts; modes stay in range.
#include "fuzz/FuzzQuiet.h"
#include "host/resources/AssetConfig.h"

#include <cstdint>
#include <string_view>

using skiff::host::AssetConfig;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> problems;
    AssetConfig lenient = AssetConfig::ParseLenient(text, &problems);
    for (const auto& [key, mode] : lenient.Entries())
        if (key.empty() || mode < AssetConfig::MIN_MODE || mode > AssetConfig::MAX_MODE) __builtin_trap();
    auto strict = AssetConfig::Parse(text);
    if (strict.Ok() && (strict->Entries() != lenient.Entries() || !problems.empty())) __builtin_trap();
    return 0;
}
