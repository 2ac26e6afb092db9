// The process-wide set of assets kept after their bundles closed.
#include "engine/assets/AssetPool.h"
#include "engine/assets/Asset.h"

#include <algorithm>
#include <mutex>

namespace skiff::engine {

namespace {

// Keeps shares of objects in one process-wide list behind a mutex. The methods that remove objects
// move them out under the lock and destroy them after releasing it, because the mutex is not
// recursive and a destructor that called back into the pool would otherwise deadlock.
struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<Object>> kept;
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}

void DestroyObject(Object* object) {
    if (auto* asset = dynamic_cast<Asset*>(object)) asset->Destroy();
}

} // namespace

void AssetPool::Keep(std::vector<std::shared_ptr<Object>> objects) {
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    for (auto& object : objects) {
        // Null and already destroyed objects stay behind in the parameter, which outlives the
        // guard, so they are released with the mutex free.
        if (object != nullptr && object->IsAlive()) pool.kept.push_back(std::move(object));
    }
}

void AssetPool::UnloadAsset(Object* object) {
    if (object == nullptr) return;
    std::shared_ptr<Object> released; // freed after the lock is let go, so its destructor runs unlocked
    {
        auto& pool = ThePool();
        std::lock_guard lock(pool.mutex);
        auto found =
            std::find_if(pool.kept.begin(), pool.kept.end(), [&](const auto& kept) { return kept.get() == object; });
        if (found != pool.kept.end()) {
            released = std::move(*found);
            pool.kept.erase(found);
        }
    }
    // Runs whether or not the pool held the object, so one owned by an open bundle is destroyed
    // too. A pooled object is kept valid by `released` until the end; for any other the caller
    // must see to that.
    DestroyObject(object);
}

size_t AssetPool::UnloadUnusedAssets() {
    size_t total = 0;
    // Freeing a sprite can leave its texture unused, so repeat until a pass frees nothing.
    while (true) {
        // Declared inside the loop so that a pass drops its shares before the next one counts.
        // With a sprite holding the last outside share of its texture, pass one frees the sprite,
        // pass two the texture, pass three finds nothing and 2 is returned.
        std::vector<std::shared_ptr<Object>> released;
        {
            auto& pool = ThePool();
            std::lock_guard lock(pool.mutex);
            // A count of 1 is the pool's own share. Destroyed objects go too, even if shared, and
            // are included in the total. The stable partition keeps sprites ahead of their
            // texture, as Unload handed them over.
            auto unused = std::stable_partition(pool.kept.begin(), pool.kept.end(), [](const auto& kept) {
                return kept.use_count() > 1 && kept->IsAlive();
            });
            released.assign(std::make_move_iterator(unused), std::make_move_iterator(pool.kept.end()));
            pool.kept.erase(unused, pool.kept.end());
        }
        if (released.empty()) return total;
        total += released.size();
        for (auto& object : released) DestroyObject(object.get());
    }
}

void AssetPool::UnloadAll() {
    std::vector<std::shared_ptr<Object>> released;
    {
        auto& pool = ThePool();
        std::lock_guard lock(pool.mutex);
        released.swap(pool.kept);
    }
    for (auto& object : released) DestroyObject(object.get());
}

size_t AssetPool::KeptCount() {
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return pool.kept.size();
}

// Compares addresses only, so the pointer is not dereferenced.
bool AssetPool::IsKept(const Object* object) {
    auto& pool = ThePool();
    std::lock_guard lock(pool.mutex);
    return std::any_of(pool.kept.begin(), pool.kept.end(), [&](const auto& kept) { return kept.get() == object; });
}

} // namespace skiff::engine
