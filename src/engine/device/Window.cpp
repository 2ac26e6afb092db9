// The SDL2 window and its GL ES context.
#include "engine/device/Window.h"

namespace skiff::engine {

namespace {

// Opens an SDL window with a GL ES context and keeps its state in step with SDL's events. Opening
// acquires the video subsystem, the window and the context in that order, and the destructor
// releases them in reverse. After that, pumping sends each pending event through one handler,
// which updates the close, minimised and size state before passing the event on. Size changes go
// through a single function that filters out unusable and repeated sizes.
std::string SdlError(const char* step) { return std::string(step) + " failed: " + SDL_GetError(); }

} // namespace

Result<std::unique_ptr<Window>> Window::Open(const Options& options) {
    if (options.width < 1 || options.height < 1) return MakeError("a window needs a size of at least 1 x 1");
    // Owned from the start, so every early return below runs the destructor, which releases just
    // what was acquired by then. The error text is built before that clean-up runs.
    std::unique_ptr<Window> window(new Window());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return MakeError(SdlError("SDL video start-up"));
    window->mVideoStarted = true;
    // SDL reads these attributes when it creates the window and the context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (options.resizable ? SDL_WINDOW_RESIZABLE : 0);
    window->mWindow = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                       options.width, options.height, flags);
    if (window->mWindow == nullptr) return MakeError(SdlError("SDL_CreateWindow"));
    window->mContext = SDL_GL_CreateContext(window->mWindow);
    if (window->mContext == nullptr) return MakeError(SdlError("SDL_GL_CreateContext (GL ES 3.0)"));
    if (!window->MakeCurrent()) return MakeError(SdlError("SDL_GL_MakeCurrent"));
    // Pacing is the frame loop's; waiting for the display here would stack a second limit on it.
    SDL_GL_SetSwapInterval(0);
    window->UpdateDrawableSize();
    // Still 0 when SDL gave no usable drawable size; the requested size then stands in until an
    // event brings a real one.
    if (window->mWidth < 1) {
        window->mWidth = options.width;
        window->mHeight = options.height;
    }
    return window;
}

Window::~Window() {
    if (mContext != nullptr) SDL_GL_DeleteContext(mContext);
    if (mWindow != nullptr) SDL_DestroyWindow(mWindow);
    if (mVideoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) HandleEvent(event);
    // The close flag is not reset, so once false this stays false on later calls.
    return !mCloseRequested;
}

void Window::HandleEvent(const SDL_Event& event) {
    if (event.type == SDL_QUIT) mCloseRequested = true;
    if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE: mCloseRequested = true; break;
        case SDL_WINDOWEVENT_MINIMIZED: mMinimized = true; break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            mMinimized = false;
            UpdateDrawableSize();
            break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        // SDL can send both events for one resize; the second finds the size unchanged and causes
        // no second onResize.
        case SDL_WINDOWEVENT_RESIZED: UpdateDrawableSize(); break;
        default: break;
        }
    }
    // Comes last, so a listener that asks the window already sees the state this event led to.
    if (onEvent) onEvent(event);
}

void Window::UpdateDrawableSize() {
    int width = 0, height = 0;
    SDL_GL_GetDrawableSize(mWindow, &width, &height);
    // A minimised window reports 0 x 0; nothing can be laid out or drawn at that size.
    if (width < 1 || height < 1 || (width == mWidth && height == mHeight)) return;
    // Stored before the callback, so DrawableWidth and DrawableHeight agree with its arguments.
    mWidth = width;
    mHeight = height;
    if (onResize) onResize(width, height);
}

bool Window::MakeCurrent() { return SDL_GL_MakeCurrent(mWindow, mContext) == 0; }

void Window::SwapBuffers() { SDL_GL_SwapWindow(mWindow); }

void Window::SetSize(int width, int height) {
    if (width < 1 || height < 1) return;
    // mWidth and mHeight are left alone here; they follow when the resulting size event is
    // handled.
    SDL_SetWindowSize(mWindow, width, height);
}

} // namespace skiff::engine
