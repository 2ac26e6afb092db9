#pragma once
// The host process: the engine app with the host's component types, the application's folders and the
// first scene, launched the way the device launches it; its context owns the run's class-wide state.

#include "engine/assembly/GameApp.h"
#include "host/startup/HostContext.h"

#include <string>
#include <vector>

namespace skiff::host {

struct LaunchOptions {
    std::string package; // the streaming-assets folder (Setup/GameSetting.xml, ResFiles/)
    std::string dataDir; // the persistent data folder; empty for the default of the identifier
    std::string applicationIdentifier = "skiff.game";
    int screenWidth = 720;
    int screenHeight = 1280;
    bool fixedStep = false; // a fixed 1/30 s per frame instead of real time (tests, headless tools)
    // Development runs: scripts come from these folders of plain files instead of the script bundles.
    std::vector<std::string> scriptFolders;
};

class HostApplication {
public:
    explicit HostApplication(const LaunchOptions& options);

    engine::App& GetApp() { return mApp; }

    // Loads the first scene (its main component starts the application in the first frame). Returns
    // false, logging, when the built-in scene is missing or broken.
    bool Launch();
    void RunFrames(int count);

private:
    // Before the app, so that it is destroyed after it: the class-wide state outlives every object.
    HostContext mContext;
    engine::GameApp mApp;
};

} // namespace skiff::host
