#pragma once
// AssetPool: the owner of assets that outlived their bundle (a bundle unloaded without destroying its
// objects hands them here). Process-wide, as the set of loaded assets is: any code may hold a Ref to a
// kept asset, and it stays valid until the asset is unloaded here or the run ends (its EngineContext
// destroys whatever is still kept).
//
// Ownership of loaded assets, in one place:
//   - an open bundle owns (shares) every object it has loaded, so a second load returns the same one;
//   - callers get a std::shared_ptr: keep it to keep the asset, or take a Ref<T> to only watch it;
//   - Unload(true) destroys the objects (Asset::Destroy: Refs read empty, payload freed) even if shared;
//   - Unload(false) moves the bundle's shares into this pool, so the objects stay alive with no holder;
//   - UnloadUnusedAssets drops the kept objects nobody else shares; UnloadAsset destroys one now.

#include "engine/object/Object.h"

#include <memory>
#include <vector>

namespace skiff::engine {

class AssetPool {
public:
    static void Keep(std::vector<std::shared_ptr<Object>> objects);

    // Destroys the asset now (wherever it came from: its bundle, if still open, loads it afresh next
    // time) and drops it from the pool.
    static void UnloadAsset(Object* object);
    // Frees every kept object that no one outside the pool shares; returns how many were freed.
    static size_t UnloadUnusedAssets();
    // Destroys every kept object (a full restart).
    static void UnloadAll();

    static size_t KeptCount();
    static bool IsKept(const Object* object);
};

} // namespace skiff::engine
