// Fuzz target: the description inside a bundle ("bundle.json"), reached here directly because the bundle
// target cannot get mutated bytes past the zip CRC. What parses must serialise and parse back the same.
#include "engine/assets/BundleDescription.h"
#include "fuzz/FuzzQuiet.h"

#include <cstdint>
#include <span>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto description = ParseBundleDescription(std::span<const uint8_t>(data, size), "fuzz");
    if (!description.Ok()) return 0;
    std::string again = SerializeBundleDescription(*description);
    auto reparsed = ParseBundleDescription(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(again.data()), again.size()), "again");
    if (!reparsed.Ok() || reparsed->assets.size() != description->assets.size()) __builtin_trap();
    for (size_t i = 0; i < description->assets.size(); ++i) {
        const auto& a = description->assets[i];
        const auto& b = reparsed->assets[i];
        if (a.name != b.name || a.type != b.type || a.entry != b.entry || a.size != b.size ||
            a.subAssets.size() != b.subAssets.size())
            __builtin_trap();
    }
    return 0;
}
