#pragma once
// The application facade: the one notification facade of the process. It owns the registry of managers
// (components of the main object, keyed by class name), binds the start-up commands to their names and
// carries the notifications between the boot and the preload screen.

#include "engine/mvc/Facade.h"
#include "engine/object/ScreenObject.h"
#include "host/core/GameMgr.h"

#include <map>
#include <string>
#include <string_view>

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
        mManagers[std::string(T::TYPE_NAME)] = engine::Ref<engine::Component>(&added);
        return &added;
    }
    // The registered manager of type T, or nullptr.
    template <typename T>
    T* GetManager() const {
        return dynamic_cast<T*>(FindManager(T::TYPE_NAME));
    }
    // Destroys the manager's component and forgets it; nothing when none is registered.
    template <typename T>
    void RemoveManager() {
        RemoveManager(T::TYPE_NAME);
    }
    engine::Component* FindManager(std::string_view className) const;
    void RemoveManager(std::string_view className);

protected:
    void InitializeController() override;

private:
    engine::Ref<engine::ScreenObject> mMainObject;
    std::map<std::string, engine::Ref<engine::Component>, std::less<>> mManagers;
};

} // namespace skiff::host
