#pragma once
// RunPictures: the pictures of a `skiff run`: headless frames drawn through EGL, or a window paced at the
// target frame rate whose size is the screen's and whose closing ends the run; and the screenshot of the
// last frame.

#include "engine/device/Window.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace skiff::engine {
class App;
}

namespace skiff::app {

class RunPictures {
public:
    // Headless: draws through EGL when it can (says once when it cannot, and the run goes on). Windowed:
    // opens a window of the screen's size; Failed() tells whether that worked.
    RunPictures(engine::App& app, bool windowed);
    ~RunPictures();

    // Every SDL event of the window, after it has been handed to the app's input (mouse, touch, keys,
    // text, focus) and handled for closing and resizing.
    std::function<void(const SDL_Event&)> onWindowEvent;

    bool Failed() const { return mFailed; }
    // Runs one frame of the app with the window's events before it and the pacing after it. Returns false
    // when the window was closed (the frame is not run).
    bool RunFrame();
    // Writes the last frame; returns the exit status (0, or 1 with the reason on standard error).
    int WriteScreenshot(const std::filesystem::path& file);

private:
    engine::App& mApp;
    std::unique_ptr<engine::Window> mWindow;
    bool mFailed = false;
};

} // namespace skiff::app
