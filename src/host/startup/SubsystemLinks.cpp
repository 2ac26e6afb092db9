// Filling in the lower subsystems' links at launch.
#include "host/startup/SubsystemLinks.h"

#include "host/boot/MainGameMgr.h"
#include "host/resources/UIStreamImage.h"
#include "host/sdk/KOLTAGAMESDK.h"
#include "host/services/Util.h"
#include "host/ui/UIDebug.h"

namespace skiff::host {

// Fills links that are still empty with calls into the SDK bridge and the debug overlay.
// HostContext's destructor resets the link structs, so the next HostApplication fills them again.
void LinkBridgeIntoBoot() {
    BootLinks& links = MainGameMgr::Links();
    if (!links.fetchNativeSdk) links.fetchNativeSdk = [] { KOLTAGAMESDK::GetInstance(); };
}

void LinkBridgeIntoStreamImages() {
    StreamImageLinks& links = UIStreamImage::Links();
    // The bridge is asked for at each load, so setting the link does not create it.
    if (!links.loadNativeAsset)
        links.loadNativeAsset = [](const std::string& path) { return KOLTAGAMESDK::GetInstance().LoadAsset(path); };
}

void LinkOverlayIntoUtil() {
    UtilLinks& links = Util::Links();
    if (!links.logOverlay) links.logOverlay = [](std::string_view text) { UIDebug::Log(text); };
}

} // namespace skiff::host
