#pragma once
// BaseMeshEffect: the base of mesh-modifier components. Enabling or disabling an effect marks the graphic
// on its object for a rebuild, so the change shows at the next UI layout pass.

#include "engine/object/Component.h"
#include "engine/ui/IMeshModifier.h"

namespace skiff::engine {

class Graphic;

class BaseMeshEffect : public Component, public IMeshModifier {
public:
    // The graphic on the same object, or nullptr.
    Graphic* GetGraphic() const;
    // Enabled, on an active object, not destroyed: an effect that honours its enabled state leaves the
    // mesh alone when this is false.
    bool IsActive() const { return IsActiveAndEnabled(); }

protected:
    // Subclasses that override these call them.
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace skiff::engine
