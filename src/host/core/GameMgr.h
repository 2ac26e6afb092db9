#pragma once
// The managers' base: a component on the main object, registered with the facade under its class name.

#include "engine/object/ScreenObject.h"

namespace skiff::host {

class AppFacade;

class IManager {
public:
    virtual ~IManager() = default;
    virtual void Initialize() = 0;
};

class GameMgr : public engine::Component, public IManager {
public:
    GameMgr();

    AppFacade* facade;
    bool isInit = false;

    // Marks the manager initialised; managers that need work override it and call the base as their
    // own rules say.
    void Initialize() override { isInit = true; }
};

} // namespace skiff::host
