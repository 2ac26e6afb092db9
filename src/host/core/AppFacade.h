#pragma once
// The application facade: the one notification facade of the process. It owns the registry of managers
// (components of the main object, keyed by class name) and carries the notifications between the boot and
// the preload screen. The start-up chain binds its commands to their names when it launches the host.

#include "engine/mvc/Facade.h"
#include "engine/object/ScreenObject.h"
#include "host/core/GameMgr.h"
#include "host/core/ScriptStateOwner.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <typeinfo>

namespace skiff::host {

class AppFacade : public engine::Facade {
public:
    AppFacade() = default;

    // The single instance, created on first use.
    static AppFacade& Instance();

    // Logs "Facade Startup.", keeps `main` as the main object and sends "Splash".
    void Startup(engine::ScreenObject& main);
    engine::ScreenObject* MainObject() const { return mMainObject.Get(); }

    // The registered manager of type T, made (as a component of the main object) when there is none.
    template <typename T>
    T* AddManager() {
        if (T* existing = GetManager<T>()) return existing;
        engine::ScreenObject* main = mMainObject.Get();
        if (main == nullptr) return nullptr;
        T& added = main->AddComponent<T>();
        mManagers[std::string(T::TYPE_NAME)] = ManagerEntry{engine::Ref<engine::Component>(&added), &typeid(T), &added};
        mRegistryGeneration = NextRegistryGeneration();
        return &added;
    }
    // The registered manager of type T, or nullptr.
    template <typename T>
    T* GetManager() const {
        const ManagerEntry* entry = FindEntry(T::TYPE_NAME);
        if (entry == nullptr || !entry->component) return nullptr;
        // Scripts are called through here for every network message, so the usual case skips the cast.
        if (*entry->type == typeid(T)) return static_cast<T*>(entry->typed);
        return dynamic_cast<T*>(entry->component.Get());
    }
    // Destroys the manager's component and forgets it; nothing when none is registered.
    template <typename T>
    void RemoveManager() {
        RemoveManager(T::TYPE_NAME);
    }
    engine::Component* FindManager(std::string_view className) const;
    void RemoveManager(std::string_view className);
    // Changes whenever a manager is added or removed, so a caller may keep what GetManager answered (as a
    // weak handle, which also notices a destroyed manager) until it changes. Never 0, and never the same
    // for two facades of one process.
    uint64_t RegistryGeneration() const { return mRegistryGeneration; }
    // The registered script manager's face for the calls into the scripts, or nullptr while there is
    // none. Every network message asks, so the answer is kept until the registry changes; it ends with
    // this facade, and so with the run. Main thread only.
    const ScriptStateOwner* ScriptManager() const;

private:
    // A registered manager: its component, and the pointer of the type it was added as.
    struct ManagerEntry {
        engine::Ref<engine::Component> component;
        const std::type_info* type = nullptr;
        void* typed = nullptr;
    };
    const ManagerEntry* FindEntry(std::string_view className) const;

    engine::Ref<engine::ScreenObject> mMainObject;
    std::map<std::string, ManagerEntry, std::less<>> mManagers;
    static uint64_t NextRegistryGeneration();
    uint64_t mRegistryGeneration = NextRegistryGeneration();
    // What ScriptManager answered, and for which generation of the registry; the weak handle also notices
    // a manager destroyed without being removed.
    struct ScriptManagerCache {
        uint64_t generation = 0;
        engine::Ref<engine::Component> component;
        const ScriptStateOwner* owner = nullptr;
    };
    mutable ScriptManagerCache mScriptManager;
};

} // namespace skiff::host
