#pragma once
// IMeshModifier: what a component implements to rewrite a graphic's mesh after the graphic has built it
// and before it is drawn. The graphic calls every modifier on its object, in component order, at each
// rebuild, whether or not the modifier is enabled: each modifier decides for itself (BaseMeshEffect's
// IsActive) whether a disabled state leaves the mesh alone.

namespace skiff::engine {

class VertexHelper;

class IMeshModifier {
public:
    virtual ~IMeshModifier() = default;
    virtual void ModifyMesh(VertexHelper& helper) = 0;
};

} // namespace skiff::engine
