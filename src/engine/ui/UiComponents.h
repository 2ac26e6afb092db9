#pragma once
// Registration of the UI component types (canvas, scaler, raycaster, graphics, controls, cameras and
// renderers) with their template fields.

namespace skiff::engine {

class ComponentRegistry;

// Called where an app is assembled (GameApp), beside the other component families.
void RegisterUiComponents(ComponentRegistry& registry);

} // namespace skiff::engine
