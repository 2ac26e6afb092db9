// Destruction of shared assets: the life token goes first, so Refs read empty before the payload is freed.
#include "engine/assets/Asset.h"

namespace skiff::engine {

void Asset::Destroy() {
    if (!IsAlive()) return;
    ReleaseLifeToken();
    ReleasePayload();
}

} // namespace skiff::engine
