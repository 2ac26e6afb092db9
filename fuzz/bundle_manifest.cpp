// Fuzz target: the dependency manifest of a bundle set ("index.u3dres"). Dependency lists may form
// cycles; every query must end, and a bundle never lists itself among its dependencies.
#include "engine/assets/AssetBundleManifest.h"
#include "fuzz/FuzzQuiet.h"

#include <algorithm>
#include <cstdint>
#include <span>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto manifest = AssetBundleManifest::Parse(std::span<const uint8_t>(data, size));
    if (!manifest.Ok()) return 0;
    auto all = (*manifest)->GetAllAssetBundles();
    for (const auto& name : all) {
        auto deps = (*manifest)->GetAllDependencies(name);
        if (std::find(deps.begin(), deps.end(), name) != deps.end()) __builtin_trap();
        (void)(*manifest)->GetDirectDependencies(name);
    }
    (void)(*manifest)->GetAllDependencies("missing bundle");
    return 0;
}
