// Renderer fields for the registry.
#include "engine/ui/Renderer.h"

#include "engine/object/ComponentRegistry.h"

namespace skiff::engine {

std::vector<FieldInfo> Renderer::Fields() {
    return {Field("sortingOrder", &Renderer::mSortingOrder), Field("sortingLayerName", &Renderer::mSortingLayerName)};
}

} // namespace skiff::engine
