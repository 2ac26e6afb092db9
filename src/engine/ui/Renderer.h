#pragma once
// Renderer: the base of drawables that are not canvas graphics (particle effects, meshes, skeletons).
// Their drawing order against canvases and each other comes from a sorting layer name and a sorting
// order within it; higher orders draw on top. Whether it draws is the component's enabled state.

#include "engine/object/Component.h"

#include <string>
#include <vector>

namespace skiff::engine {

struct FieldInfo;

class Renderer : public Component {
    SKIFF_COMPONENT(Renderer)
public:
    Renderer() = default;

    int SortingOrder() const { return mSortingOrder; }
    void SetSortingOrder(int order) { mSortingOrder = order; }
    const std::string& SortingLayerName() const { return mSortingLayerName; }
    void SetSortingLayerName(std::string name) { mSortingLayerName = std::move(name); }

    // "sortingOrder" and "sortingLayerName", for the registry entries of renderer types.
    static std::vector<FieldInfo> Fields();

private:
    int mSortingOrder = 0;
    std::string mSortingLayerName = "Default";
};

} // namespace skiff::engine
