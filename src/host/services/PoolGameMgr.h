#pragma once
// PoolGameMgr: named pools of screen objects cloned from a template, switched off and on instead of being
// created and destroyed, and typed pools of plain host objects keyed by their type's simple name. A
// manager on the main object; host code calls it, scripts do not.

#include "host/core/GameMgr.h"
#include "host/services/ObjectPool.h"
#include "host/services/ScreenObjectPool.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>

namespace skiff::host {

// What a configuration may say about a pool; the manager does not read it.
struct PoolInfo {
    std::string poolName;
    engine::Ref<engine::ScreenObject> prefab;
    int32_t poolSize = 0;
    bool fixedSize = true;
};

// A type's name without its namespaces ("skiff::host::Item" gives "Item").
std::string SimpleTypeName(const std::type_info& type);

class PoolGameMgr : public GameMgr {
    SKIFF_COMPONENT(PoolGameMgr)
public:
    // ---- Screen-object pools ----
    // Makes a pool under the pool root (created on first use), replacing a pool of the same name; the old
    // pool's clones stay under the root.
    ScreenObjectPool& CreatePool(const std::string& poolName, int32_t size, int32_t maxSize,
                                 const engine::ScreenObject& poolObjectTemplate);
    ScreenObjectPool* GetPool(const std::string& poolName);
    // An idle clone, switched on; nullptr with log lines for an unknown or empty pool.
    engine::ScreenObject* Get(const std::string& poolName);
    void Release(const std::string& poolName, engine::ScreenObject& object);

    engine::Transform* PoolRoot() const { return mPoolRootObject.Get(); }

    // ---- Typed pools ----
    template <typename T>
    ObjectPool<T>& CreatePool(typename ObjectPool<T>::Action actionOnGet,
                              typename ObjectPool<T>::Action actionOnRelease) {
        auto pool = std::make_shared<ObjectPool<T>>(std::move(actionOnGet), std::move(actionOnRelease));
        ObjectPool<T>& made = *pool;
        mObjectPools[SimpleTypeName(typeid(T))] = TypedPool{&typeid(T), std::move(pool)};
        return made;
    }
    // The pool under T's simple name; none when there is none, or when it holds another type of that name.
    template <typename T>
    ObjectPool<T>* GetPool() {
        auto found = mObjectPools.find(SimpleTypeName(typeid(T)));
        if (found == mObjectPools.end() || *found->second.type != typeid(T)) return nullptr;
        return static_cast<ObjectPool<T>*>(found->second.pool.get());
    }
    template <typename T>
    std::optional<T> Get() {
        ObjectPool<T>* pool = GetPool<T>();
        return pool != nullptr ? pool->Get() : std::nullopt;
    }
    template <typename T>
    void Release(T element) {
        if (ObjectPool<T>* pool = GetPool<T>()) pool->Release(std::move(element));
    }

private:
    struct TypedPool {
        const std::type_info* type;
        std::shared_ptr<void> pool;
    };
    engine::Transform& EnsurePoolRoot();

    engine::Ref<engine::Transform> mPoolRootObject;
    std::map<std::string, std::unique_ptr<ScreenObjectPool>, std::less<>> mScreenObjectPools;
    std::map<std::string, TypedPool, std::less<>> mObjectPools;
};

} // namespace skiff::host
