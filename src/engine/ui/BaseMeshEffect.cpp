// Mesh effects mark their graphic dirty when they come and go.
#include "engine/ui/BaseMeshEffect.h"

#include "engine/object/ScreenObject.h"
#include "engine/ui/Graphic.h"

namespace skiff::engine {

Graphic* BaseMeshEffect::GetGraphic() const { return GetComponent<Graphic>(); }

void BaseMeshEffect::OnEnable() {
    if (Graphic* graphic = GetGraphic()) graphic->SetVerticesDirty();
}

void BaseMeshEffect::OnDisable() {
    if (Graphic* graphic = GetGraphic()) graphic->SetVerticesDirty();
}

} // namespace skiff::engine
