#pragma once
// Registration of the UI component types (canvas, scaler, raycaster, graphics, controls, cameras and
// renderers) with their template fields.

namespace skiff::engine {

class ComponentRegistry;

// Called by every world on construction, beside the object components.
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace skiff::engine
