// The asset-bundle manager's initialization.
#include "host/resources/AssetGameMgr.h"

namespace skiff::host {

void AssetGameMgr::Initialize() {
    mCache.Initialize();
    GameMgr::Initialize();
}

} // namespace skiff::host
