#pragma once
// The boot manager: brings the application from the preload screen to "Startup" through step sequences
// on the main thread (settings file, remote configuration, first-run extraction, version check and
// downloads), restarts and repairs the game on request, and fetches the add-asset bundles for the scripts.

#include "engine/base/Result.h"
#include "engine/loop/Routine.h"
#include "host/boot/BootLinks.h"
#include "host/boot/VersionCompare.h"
#include "host/boot/VersionFile.h"
#include "host/core/GameMgr.h"
#include "host/core/PreloadViewData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class MainGameMgr : public GameMgr {
    SKIFF_COMPONENT(MainGameMgr)
public:
    // The one progress record every "UpdateProgress" notification carries.
    PreloadViewData ViewData;
    // While false, a running add-asset download reports nothing and does not move on (scripts set it).
    bool AddRequestState = true;

    // The links to the rest of the host, shared by every instance (there is one per process).
    static BootLinks& Links();

    // Sets the record's label and progress (at most 1) and sends "UpdateProgress" with it.
    void UpdateProgress(const std::string& label, float progress);

    // ---- Boot step sequences ----
    engine::Routine LoadSetting();
    engine::Routine LoadConfig();
    engine::Routine ExtractStream();
    engine::Routine CheckVersion();
    // Ends the boot: "Update complete", then "Startup".
    void UpdateVersionFinish();

    // ---- Restart and repair ----
    void ExitGame();
    // Forgets the cached version lists, so the next check verifies every cached file, then restarts.
    void RepairGame();
    void OnSceneLoaded(size_t sceneIndex);
    engine::Routine RestartGame();

    // ---- Add-asset download ----
    // Starts StartAddAsset under that name (a second call starts a second run).
    void CheckGameAddAsset();
    engine::Routine StartAddAsset();

    // ---- Version lists (see VersionFile.h and VersionCompare.h) ----
    [[nodiscard]] engine::Result<void> DecodeVersionFile(std::string_view content, VersionList& list) const;
    bool FilterAssetBundle(std::string_view abname) const;
    bool IsAddAssetBundle(std::string_view abname) const;
    [[nodiscard]] engine::Result<void> CompareVersionFile(const VersionList& local, const VersionList& remote,
                                                          std::vector<std::string>& files) const;
    [[nodiscard]] engine::Result<void> CompareDataVersionFile(const VersionList& local, const VersionList& remote,
                                                              std::vector<std::string>& files) const;
    void CompareAddFile(const VersionList& addassets, std::vector<std::string>& files) const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // GameConst, the stored "DownAddAssetState" (read now) and the flag link, for one comparison.
    CompareOptions CurrentCompareOptions() const;
    void CallScript(std::string_view name, const std::vector<ScriptArgument>& arguments) const;

    int mSceneListener = 0;
    int mAddAssetRuns = 0; // numbers the runs, so concurrent ones never share a temporary file
};

} // namespace skiff::host
