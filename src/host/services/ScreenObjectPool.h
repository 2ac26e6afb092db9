#pragma once
// ScreenObjectPool: clones of one template made at creation and switched off while idle under the pool
// root. It never grows: an empty pool hands out nothing.

#include "engine/object/ScreenObject.h"
#include "engine/object/Transform.h"

#include <cstdint>
#include <string>
#include <vector>

namespace skiff::host {

class ScreenObjectPool {
public:
    // Makes `initialCount` clones of `poolObjectTemplate` (none when it is 0 or less) under `root`.
    ScreenObjectPool(std::string poolName, const engine::ScreenObject& poolObjectTemplate, int32_t initialCount,
                     int32_t maxSize, engine::Transform& root);

    int32_t maxSize;
    int32_t poolSize;
    std::string poolName;
    engine::Ref<engine::Transform> poolRoot;
    engine::Ref<engine::ScreenObject> poolObjectTemplate;

    // The last returned idle clone, switched on; nullptr (after a warning) when none is idle.
    engine::ScreenObject* NextAvailableObject();
    // Switches the object off and keeps it under the pool root, when `pool` names this pool.
    void ReturnObjectToPool(const std::string& pool, engine::ScreenObject& object);

    size_t AvailableCount() const { return availableObjStack.size(); }

private:
    void AddObjectToPool(engine::ScreenObject& object);

    // Idle clones, last returned on top; a clone destroyed by someone else reads empty and is skipped.
    std::vector<engine::Ref<engine::ScreenObject>> availableObjStack;
};

} // namespace skiff::host
