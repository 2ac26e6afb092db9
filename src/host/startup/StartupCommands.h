#pragma once
// The start-up chain's commands: "Splash" brings up the UI layers, "Preload" the preload screen and the
// managers (the boot starts when its manager wakes), "Startup" initialises the managers once the boot is
// done and removes the preload screen.

#include "engine/mvc/Command.h"

namespace skiff::engine {
class World;
}

namespace skiff::host {

class AppFacade;
class PreloadView;

// Binds the commands below to their notification names on the facade of this run.
void BindStartupCommands(AppFacade& facade);

class SplashCommand : public engine::Command {
public:
    void Execute(const engine::Notification& notification) override;
};

class PreloadCommand : public engine::Command {
public:
    void Execute(const engine::Notification& notification) override;

    // Puts a new preload screen under the UI root and registers its mediator; the game restart does the
    // same. Returns the view, or nullptr when the built-in template is missing.
    static PreloadView* ShowPreloadScreen();
};

// The boot's restart asks for a new preload screen through this command, so it need not know the screen.
class ShowPreloadCommand : public engine::Command {
public:
    void Execute(const engine::Notification& notification) override;
};

class StartupCommand : public engine::Command {
public:
    void Execute(const engine::Notification& notification) override;
};

} // namespace skiff::host
