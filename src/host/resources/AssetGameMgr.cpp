// The asset-bundle manager's initialization.
#include "host/resources/AssetGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/core/MgrUtil.h"

namespace skiff::host {

void AssetGameMgr::Initialize() {
    mCache.Initialize();
    GameMgr::Initialize();
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
AssetGameMgr* MgrUtil::GetAssetGameMgr() { return AppFacade::Instance().GetManager<AssetGameMgr>(); }

} // namespace skiff::host
