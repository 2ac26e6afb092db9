#pragma once
// Registers the host's component types (name, factory, fields) so templates and clones can make them.

#include "engine/object/ComponentRegistry.h"

namespace skiff::host {

void RegisterHostComponents(engine::ComponentRegistry& registry);

} // namespace skiff::host
