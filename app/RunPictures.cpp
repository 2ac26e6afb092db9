// Headless or windowed drawing for the run command.
#include "RunPictures.h"

#include "engine/device/Device.h"
#include "engine/input/WindowInput.h"
#include "engine/loop/App.h"
#include "engine/render/RenderService.h"
#include "engine/render/WindowGlSurface.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace skiff::app {

namespace {

// The pace of a window whose app asks for no frame rate.
constexpr int DEFAULT_WINDOW_FRAME_RATE = 60;

} // namespace

// D-Bus, which SDL's video start-up opens, keeps a connection table to the end of the process; it is
// not ours to free. (Read by the leak checker of sanitizer builds only.)
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }

RunPictures::RunPictures(engine::App& app, bool windowed) : mApp(app) {
    engine::RenderService& renderer = engine::RenderService::Of(app);
    if (!windowed) {
        renderer.StartHeadless();
        return;
    }
    // SDL's video stays started to the end of the process: stopping it unloads the GL driver, whose few
    // leftovers the leak checker of sanitizer builds could then no longer attribute to it.
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    engine::Window::Options options;
    options.width = app.GetDevice().ScreenWidth();
    options.height = app.GetDevice().ScreenHeight();
    auto window = engine::Window::Open(options);
    if (!window) {
        std::fprintf(stderr, "skiff run: no window: %s\n", window.ErrorText().c_str());
        mFailed = true;
        return;
    }
    mWindow = std::move(window).Value();
    mWindow->onResize = [this](int width, int height) {
        // The canvas scalers and the layer manager read the screen; a huge window is drawn at the cap.
        int side = engine::Device::MAX_SCREEN_SIDE;
        mApp.GetDevice().SetScreenSize(std::min(width, side), std::min(height, side));
    };
    engine::ForwardWindowInput(*mWindow, app, [this](const SDL_Event& event) {
        if (onWindowEvent) onWindowEvent(event);
    });
    app.GetDevice().SetScreenSize(std::min(mWindow->DrawableWidth(), engine::Device::MAX_SCREEN_SIDE),
                                  std::min(mWindow->DrawableHeight(), engine::Device::MAX_SCREEN_SIDE));
    if (!renderer.Start(std::make_unique<engine::WindowGlSurface>(*mWindow))) mFailed = true;
}

RunPictures::~RunPictures() {
    // The renderer's GL objects belong to the window's context; they go before the window.
    if (mWindow) engine::RenderService::Of(mApp).Stop();
}

bool RunPictures::RunFrame() {
    if (!mWindow) {
        mApp.Frame();
        return true;
    }
    auto start = std::chrono::steady_clock::now();
    if (!mWindow->PumpEvents()) {
        mApp.RequestQuit();
        return false;
    }
    engine::SyncTextInput(mApp);
    mApp.Frame();
    int rate = mApp.GetDevice().TargetFrameRate();
    if (rate <= 0) rate = DEFAULT_WINDOW_FRAME_RATE;
    std::this_thread::sleep_until(start + std::chrono::microseconds(1000000 / rate));
    return true;
}

int RunPictures::WriteScreenshot(const std::filesystem::path& file) {
    engine::RenderService& renderer = engine::RenderService::Of(mApp);
    if (!renderer.Drawing()) {
        std::fprintf(stderr, "skiff run: no screenshot '%s': rendering is off\n", file.string().c_str());
        return 1;
    }
    auto written = renderer.SaveScreenshot(file);
    if (!written) {
        std::fprintf(stderr, "skiff run: %s\n", written.ErrorText().c_str());
        return 1;
    }
    return 0;
}

} // namespace skiff::app
