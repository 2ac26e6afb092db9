#pragma once
// The sound and video component types by template name, with their fields.

namespace skiff::engine {

class ComponentRegistry;

void RegisterMediaComponents(ComponentRegistry& registry);

} // namespace skiff::engine
