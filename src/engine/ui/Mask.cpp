// The stencil mask's state; the renderer does the clipping.
#include "engine/ui/Mask.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Graphic.h"

namespace skiff::engine {

Graphic* Mask::MaskingGraphic() const {
    if (!IsActiveAndEnabled()) return nullptr;
    for (Graphic* graphic : GetScreenObject().GetComponents<Graphic>())
        if (graphic->IsActiveAndEnabled()) return graphic;
    return nullptr;
}

std::vector<FieldInfo> Mask::Fields() { return {Field("showMaskGraphic", &Mask::mShowMaskGraphic)}; }

} // namespace skiff::engine
