#pragma once
// The pack tool's check of templates against the component registry: each template is built once, as
// the runtime would build it, in a private world holding the engine's and the host's component types (and
// any the caller adds), so a template that could not be instantiated is refused at pack time.

#include "engine/assembly/GameApp.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/Template.h"

#include <functional>
#include <optional>
#include <string>

namespace skiff::tools {

// Registers component types beyond the engine's and the host's (a game's own, or a test's).
using ExtraComponents = std::function<void(engine::ComponentRegistry&)>;

class TemplateCheck {
public:
    explicit TemplateCheck(const ExtraComponents& extra = {});

    // None when the template builds; else the builder's error (unknown component type, field, value or
    // reference into the tree). Asset references are followed by the pack's own dependency check, so
    // here they only need their shape.
    std::optional<std::string> Check(const engine::Template& source);

private:
    engine::GameApp mApp; // the private world's owner; never run
};

} // namespace skiff::tools
