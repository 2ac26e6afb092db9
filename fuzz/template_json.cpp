// Fuzz target: screen-object templates as bundles hold them (".prefab" JSON). Parsed with the bundle's
// bounds, then built into a live tree with every host and engine component type registered, cloned, and
// destroyed again; a template that passes the checks must never fail halfway through with a crash.
#include "engine/assembly/GameApp.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "fuzz/FuzzQuiet.h"
#include "host/resources/TemplateAsset.h"
#include "host/startup/HostComponents.h"

#include <cstdint>
#include <memory>
#include <span>

using namespace skiff;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::QuietLog();
    static engine::App& app = []() -> engine::App& {
        static engine::GameApp instance;
        host::RegisterHostComponents(instance.GetWorld().Registry());
        return instance;
    }();
    auto parsed = host::TemplateAsset::ParseBytes(std::span<const uint8_t>(data, size), "fuzz");
    if (!parsed.Ok()) return 0;
    engine::World& world = app.GetWorld();
    engine::ScreenObject* built = engine::Instantiate(world, **parsed, nullptr);
    if (built == nullptr) return 0;
    engine::ScreenObject* clone = engine::Instantiate(world, *built, nullptr);
    if (clone == nullptr) __builtin_trap();
    world.DestroyImmediate(*clone);
    world.DestroyImmediate(*built);
    app.Frame();
    return 0;
}
