// The app with every engine component family registered in its world.
#include "engine/assembly/GameApp.h"

#include "engine/media/MediaComponents.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "engine/ui/UiComponents.h"

namespace skiff::engine {

// Adds UI and media components through their families' own functions, and the skeleton and
// particle types directly, each paired with its own Fields().
void RegisterEngineComponents(ComponentRegistry& registry) {
    RegisterUiComponents(registry);
    registry.Register<skeleton::SkeletonGraphic>(skeleton::SkeletonGraphic::Fields());
    registry.Register<ParticleSystem>(ParticleSystem::Fields());
    RegisterMediaComponents(registry);
}

// The App base is fully constructed before this body runs, so GetWorld() is usable, and the types
// are registered before any caller holds the finished app.
GameApp::GameApp() { RegisterEngineComponents(GetWorld().Registry()); }

} // namespace skiff::engine
