// The pool manager: the pool root, the pools by name and the log lines of misuse.
#include "host/services/PoolGameMgr.h"

#include "engine/io/Guard.h"
#include "engine/object/World.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace skiff::host {

// Keeps pools in two maps: screen-object pools under a name the caller picks, and typed pools
// under the simple type name worked out here. Screen-object pools share one root object, made when
// the first pool needs it, and their clones live beneath it. Get and Release look the pool up by
// name, log when it is unknown, and leave the handling of the object to the pool.
std::string SimpleTypeName(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a buffer from malloc, so it has to be released with free and not
    // delete.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          &std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Drop the namespaces of the outer name only ("a::Box<b::C>" gives "Box<b::C>").
    size_t templateStart = name.find('<');
    // The search runs backwards from the '<', or from the end when there is none. In
    // "a::Box<b::C>" the '<' is at 6 and the match at 1, so the name starts at 3; the "::" inside
    // the brackets is not seen.
    size_t lastScope = name.rfind("::", templateStart);
    return lastScope == std::string::npos ? name : name.substr(lastScope + 2);
}

engine::Transform& PoolGameMgr::EnsurePoolRoot() {
    // The reference reads empty once the root has been destroyed, and a new root is then made for
    // the next pool.
    if (engine::Transform* root = mPoolRootObject.Get()) return *root;
    engine::ScreenObject& root = GetWorld().CreateObject("ObjectPool", &GetScreenObject()); // sic: a fixed name
    root.GetTransform().SetLocalScale({1, 1, 1});
    root.GetTransform().SetLocalPosition({0, 0, 0});
    mPoolRootObject = engine::Ref<engine::Transform>(&root.GetTransform());
    return root.GetTransform();
}

ScreenObjectPool& PoolGameMgr::CreatePool(const std::string& poolName, int32_t size, int32_t maxSize,
                                          const engine::ScreenObject& poolObjectTemplate) {
    auto pool = std::make_unique<ScreenObjectPool>(poolName, poolObjectTemplate, size, maxSize, EnsurePoolRoot());
    ScreenObjectPool& made = *pool;
    // Replacing an entry deletes the earlier pool of that name, so references and pointers to it
    // from CreatePool or GetPool become invalid.
    mScreenObjectPools[poolName] = std::move(pool);
    return made;
}

ScreenObjectPool* PoolGameMgr::GetPool(const std::string& poolName) {
    auto found = mScreenObjectPools.find(poolName);
    return found == mScreenObjectPools.end() ? nullptr : found->second.get();
}

engine::ScreenObject* PoolGameMgr::Get(const std::string& poolName) {
    ScreenObjectPool* pool = GetPool(poolName);
    // sic: log readers
    SKIFF_LOG_RETURN_IF(pool == nullptr, engine::Log::Error, "Invalid pool name specified: " + poolName, nullptr);
    // When nothing is idle the pool logs its own warning first, and the one below follows, so one
    // failed call leaves two lines.
    engine::ScreenObject* object = pool->NextAvailableObject();
    // sic: log readers
    if (object == nullptr)
        engine::Log::Warning("No object available in pool. Consider setting fixedSize to false.: " + poolName);
    return object;
}

void PoolGameMgr::Release(const std::string& poolName, engine::ScreenObject& object) {
    ScreenObjectPool* pool = GetPool(poolName);
    // sic: log readers
    SKIFF_LOG_RETURN_IF(pool == nullptr, engine::Log::Warning, "No pool available with name: " + poolName);
    // CreatePool uses one name for both the map key and the pool, so the name check in the pool
    // passes on this path.
    pool->ReturnObjectToPool(poolName, object);
}

} // namespace skiff::host
