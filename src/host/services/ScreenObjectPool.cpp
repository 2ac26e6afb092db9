// The screen-object pool: cloning at creation, handing out and taking back.
#include "host/services/ScreenObjectPool.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"

namespace skiff::host {

// Clones a template up front and then lends the clones out from a stack, so the one returned last
// is lent first. AddObjectToPool is the single way onto the stack, for fresh clones and returned
// ones alike, and it leaves them inactive under the root. A lent object is no longer tracked until
// ReturnObjectToPool brings it back.
ScreenObjectPool::ScreenObjectPool(std::string name, const engine::ScreenObject& source, int32_t initialCount,
                                   int32_t largest, engine::Transform& root)
    : maxSize(largest), poolSize(initialCount), poolName(std::move(name)), poolRoot(&root),
      poolObjectTemplate(const_cast<engine::ScreenObject*>(&source)) {
    engine::World& world = root.GetWorld();
    for (int32_t i = 0; i < initialCount; ++i) {
        engine::ScreenObject* clone = engine::Instantiate(world, source, &root.GetScreenObject());
        // The pool then holds fewer clones than asked for, while poolSize still gives the
        // requested number.
        if (clone == nullptr) break; // Instantiate has logged why
        AddObjectToPool(*clone);
    }
}

void ScreenObjectPool::AddObjectToPool(engine::ScreenObject& object) {
    object.SetActive(false);
    availableObjStack.emplace_back(&object);
    if (engine::Transform* root = poolRoot.Get()) object.GetTransform().SetParent(root, false);
}

engine::ScreenObject* ScreenObjectPool::NextAvailableObject() {
    while (!availableObjStack.empty()) {
        engine::ScreenObject* object = availableObjStack.back().Get();
        // Popped before the check, so an entry whose object is gone is discarded for good; until
        // then AvailableCount still includes it.
        availableObjStack.pop_back();
        if (object == nullptr || object->IsPendingDestroy()) continue;
        object->SetActive(true);
        return object;
    }
    engine::Log::Warning("No object available & cannot grow pool: " + poolName); // sic: log readers
    return nullptr;
}

void ScreenObjectPool::ReturnObjectToPool(const std::string& pool, engine::ScreenObject& object) {
    // With another pool's name the object stays active and where it is.
    SKIFF_LOG_RETURN_IF(pool != poolName, engine::Log::Error,
                        "Trying to add object to incorrect pool " + poolName + " "); // sic: log readers
    AddObjectToPool(object);
}

} // namespace skiff::host
