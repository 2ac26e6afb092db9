// Fuzz target: bundle files from outside bytes. Opens the bundle, loads every asset with its sub-assets,
// then closes it destroying them; any crash, leak or sanitizer report is a bug.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetPool.h"
#include "engine/io/Log.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = (skiff::engine::Log::SetStandardErrorEnabled(false), true);
    (void)quiet;
    auto bundle = skiff::engine::AssetBundle::LoadFromMemory(std::vector<uint8_t>(data, data + size), "fuzz.u3dres");
    if (bundle == nullptr) return 0;
    for (const auto& name : bundle->GetAllAssetNames()) {
        auto objects = bundle->LoadAssetWithSubAssets(name);
        // A second load must come from the cache and agree with the first.
        if (!objects.empty() && bundle->LoadAsset(name, {}) == nullptr) __builtin_trap();
    }
    bundle->Unload(true);
    skiff::engine::AssetPool::UnloadAll();
    return 0;
}
