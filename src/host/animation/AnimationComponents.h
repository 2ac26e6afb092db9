#pragma once
// Registration of the animation components and their template fields.

#include "engine/object/ComponentRegistry.h"

namespace skiff::host {

void RegisterAnimationComponents(engine::ComponentRegistry& registry);

} // namespace skiff::host
