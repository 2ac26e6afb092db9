#pragma once
// Window: a desktop window (SDL2) with a GL ES 3.0 context. Each pump hands every pending SDL event to
// `onEvent` (input routing lives elsewhere and is connected there), and handles itself what only the
// window knows: a close request and a change of the drawable size. A size of 0 x 0 (a minimised window)
// is not passed on; the last usable size stays.

#include "engine/base/Result.h"

#include <SDL.h>

#include <functional>
#include <memory>
#include <string>

namespace skiff::engine {

class Window {
public:
    struct Options {
        std::string title = "Skiff";
        int width = 720;
        int height = 1280;
        bool resizable = true;
    };

    // Opens the window and makes its context current. An error names what SDL refused (no display,
    // no GL ES 3 context).
    [[nodiscard]] static Result<std::unique_ptr<Window>> Open(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Every SDL event, in order (keys, mouse, touch, text, focus...).
    std::function<void(const SDL_Event&)> onEvent;
    // The drawable area changed to a usable size (both sides at least 1 pixel).
    std::function<void(int width, int height)> onResize;

    // Handles the pending events; returns false once the window was asked to close.
    bool PumpEvents();
    bool CloseRequested() const { return mCloseRequested; }
    bool Minimized() const { return mMinimized; }

    // The drawable area in pixels (the last usable one).
    int DrawableWidth() const { return mWidth; }
    int DrawableHeight() const { return mHeight; }

    bool MakeCurrent();
    void SwapBuffers();
    // Resizes the window (tests; a user drags the frame instead).
    void SetSize(int width, int height);
    SDL_Window* Handle() const { return mWindow; }

    // Handles one event as PumpEvents does (for events made up by tests).
    void HandleEvent(const SDL_Event& event);

private:
    Window() = default;
    void UpdateDrawableSize();

    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    bool mVideoStarted = false;
    bool mCloseRequested = false;
    bool mMinimized = false;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace skiff::engine
