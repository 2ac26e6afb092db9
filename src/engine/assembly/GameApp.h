#pragma once
// GameApp: the app as the host, the tools and the tests run it, its world able to build every engine
// component type a template or a script names (object, UI, sound and video, particles, skeletons). The
// frame loop itself knows none of these families; they meet here, above all of them.

#include "engine/loop/App.h"

namespace skiff::engine {

class ComponentRegistry;

// Registers the component families above the object layer (the object layer's own types are in every
// world already).
void RegisterEngineComponents(ComponentRegistry& registry);

class GameApp : public App {
public:
    GameApp();
};

} // namespace skiff::engine
