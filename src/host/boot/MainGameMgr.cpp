// The boot manager's wake-up, progress reports, links and version-list members; the step sequences
// live in MainGameMgrConfig.cpp, MainGameMgrUpdate.cpp, MainGameMgrRestart.cpp and MainGameMgrAddAsset.cpp.
#include "host/boot/MainGameMgr.h"

#include "engine/object/World.h"
#include "host/boot/BootLog.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/core/Notice.h"
#include "host/resources/AssetGameMgr.h"

#include <algorithm>

namespace skiff::host {

// Built on the first call. The function links in it may be empty, so callers here test each one
// before calling it.
BootLinks& MainGameMgr::Links() {
    // Class-wide by nature: the links name the process's other managers, set once at launch.
    static BootLinks links;
    return links;
}

// Starts the boot chain: LoadSetting awaits LoadConfig, which goes on to the later steps. The
// screen object is kept across scene changes first.
void MainGameMgr::Awake() {
    ViewData = PreloadViewData{"", 0};
    GetWorld().KeepAcrossSceneChange(GetScreenObject());
    if (Links().fetchNativeSdk) Links().fetchNativeSdk();
    StartRoutine(LoadSetting(), "LoadSetting");
}

// A listener id of 0 means none is registered; resetting it keeps the same id from being removed
// twice.
void MainGameMgr::OnDestroy() {
    if (mSceneListener != 0) GetWorld().RemoveSceneLoadedListener(mSceneListener);
    mSceneListener = 0;
    BootLog("MainGameMgr was destroyed");
}

// Only the upper end is limited: 1.2 becomes 1, but a negative value would pass through unchanged.
void MainGameMgr::UpdateProgress(const std::string& label, float progress) {
    ViewData.label = label;
    ViewData.progress = std::min(progress, 1.0f);
    facade->SendNotification(std::string(Notice::UPDATE_PROGRESS), ViewData);
}

// Without a script link the call is silently dropped, so the step sequences can report without
// testing for one.
void MainGameMgr::CallScript(std::string_view name, const std::vector<ScriptArgument>& arguments) const {
    if (Links().callLuaFunction) Links().callLuaFunction(name, arguments);
}

// ---- Version lists ----

CompareOptions MainGameMgr::CurrentCompareOptions() const {
    // Built anew for each comparison, so a changed GameConst value or stored setting counts from
    // the next one on.
    CompareOptions options;
    options.cachePath = GameConst::CachePath();
    options.openAddAsset = GameConst::OpenAddAsset;
    options.is32Bit = GameConst::Is32Bit();
    // With no stored settings the field keeps the default that CompareOptions gives it.
    if (engine::StoredSettings* settings = GameConst::Settings())
        options.downAddAssetState = settings->GetInt("DownAddAssetState", 0);
    // The lambda holds a plain pointer to the manager, so the options must not outlive it; the
    // callers here use them for one comparison only. With no manager the flag link stays unset.
    if (AssetGameMgr* assets = facade->GetManager<AssetGameMgr>())
        options.addAssetFlag = [assets](std::string_view name) { assets->AddAssetFlag(std::string(name)); };
    return options;
}

engine::Result<void> MainGameMgr::DecodeVersionFile(std::string_view content, VersionList& list) const {
    // The `host::` is essential: inside the member, the bare name would find the member itself and
    // recurse without end.
    return host::DecodeVersionFile(content, list);
}

bool MainGameMgr::FilterAssetBundle(std::string_view abname) const {
    return host::FilterAssetBundle(abname, GameConst::Is32Bit());
}

bool MainGameMgr::IsAddAssetBundle(std::string_view abname) const { return host::IsAddAssetBundle(abname); }

engine::Result<void> MainGameMgr::CompareVersionFile(const VersionList& local, const VersionList& remote,
                                                     std::vector<std::string>& files) const {
    // The caller's lists go straight to the free function, with this manager adding just the
    // current options.
    return host::CompareVersionFile(CurrentCompareOptions(), local, remote, files);
}

engine::Result<void> MainGameMgr::CompareDataVersionFile(const VersionList& local, const VersionList& remote,
                                                         std::vector<std::string>& files) const {
    return host::CompareDataVersionFile(CurrentCompareOptions(), local, remote, files);
}

void MainGameMgr::CompareAddFile(const VersionList& addassets, std::vector<std::string>& files) const {
    host::CompareAddFile(CurrentCompareOptions(), addassets, files);
}

// MgrUtil's accessors of this manager, kept beside it so that MgrUtil needs no subsystem.
MainGameMgr* MgrUtil::GetMainGameMgr() { return AppFacade::Instance().GetManager<MainGameMgr>(); }
// Wraps the plain lookup above, so both accessors name the same manager.
engine::Ref<MainGameMgr> MgrUtil::GetMainGameMgrRef() { return GetMainGameMgr(); }

} // namespace skiff::host
