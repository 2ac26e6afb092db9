// The facade's manager registry and start-up entry.
#include "host/core/AppFacade.h"

#include "engine/io/Log.h"
#include "engine/object/World.h"
#include "host/core/HostLog.h"
#include "host/core/Notice.h"

#include <atomic>

namespace skiff::host {

GameMgr::GameMgr() : facade(&AppFacade::Instance()) {}

AppFacade& AppFacade::Instance() {
    // Looked up each time: the host context empties the slot when a host run ends.
    return engine::Facade::SlotInstance<AppFacade>();
}

uint64_t AppFacade::NextRegistryGeneration() {
    // Process-wide, so that a generation kept from a facade that is gone never matches its successor's.
    static std::atomic<uint64_t> last{0};
    return ++last;
}

void AppFacade::Startup(engine::ScreenObject& main) {
    LogInfo("Facade Startup.");
    mMainObject = engine::Ref<engine::ScreenObject>(&main);
    SendNotification(std::string(Notice::SPLASH));
}

const AppFacade::ManagerEntry* AppFacade::FindEntry(std::string_view className) const {
    auto found = mManagers.find(className);
    return found != mManagers.end() ? &found->second : nullptr;
}

engine::Component* AppFacade::FindManager(std::string_view className) const {
    const ManagerEntry* entry = FindEntry(className);
    return entry != nullptr ? entry->component.Get() : nullptr;
}

const ScriptStateOwner* AppFacade::ScriptManager() const {
    if (mScriptManager.generation != mRegistryGeneration) {
        engine::Component* manager = FindManager(ScriptStateOwner::MANAGER_NAME);
        mScriptManager.component = engine::Ref<engine::Component>(manager);
        mScriptManager.owner = dynamic_cast<const ScriptStateOwner*>(manager);
        mScriptManager.generation = mRegistryGeneration;
    }
    return mScriptManager.component ? mScriptManager.owner : nullptr;
}

void AppFacade::RemoveManager(std::string_view className) {
    auto found = mManagers.find(className);
    if (found == mManagers.end()) return;
    if (engine::Component* manager = found->second.component.Get()) manager->GetWorld().Destroy(*manager);
    mManagers.erase(found);
    mRegistryGeneration = NextRegistryGeneration();
}

} // namespace skiff::host
