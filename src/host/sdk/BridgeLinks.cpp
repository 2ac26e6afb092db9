// The boot's link to the SDK bridge.
#include "host/sdk/BridgeLinks.h"

#include "host/boot/MainGameMgr.h"
#include "host/sdk/KOLTAGAMESDK.h"

namespace skiff::host {

void LinkBridgeIntoBoot() {
    BootLinks& links = MainGameMgr::Links();
    // A link filled in already (by a test's recorder, say) is left as it is.
    if (!links.fetchNativeSdk) links.fetchNativeSdk = [] { KOLTAGAMESDK::GetInstance(); };
}

} // namespace skiff::host
