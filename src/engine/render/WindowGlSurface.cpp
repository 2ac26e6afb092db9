// Showing frames drawn offscreen in a window.
#include "engine/render/WindowGlSurface.h"

#include "engine/device/Window.h"

namespace skiff::engine {

// Keeps each frame in an offscreen target and stretches it onto the window's own framebuffer when
// it is shown or read back. Present and ReadWindowPixels share CopyToWindow, which leaves the
// default framebuffer bound, so whoever draws next has to bind the target again.
WindowGlSurface::WindowGlSurface(Window& window) : mWindow(window), mTarget(std::make_unique<OffscreenTarget>()) {
    mTarget->Resize(window.DrawableWidth(), window.DrawableHeight());
}

WindowGlSurface::~WindowGlSurface() {
    // GL calls act on the current context, so the window's is made current before the target is
    // released.
    if (MakeCurrent()) mTarget.reset();
}

bool WindowGlSurface::MakeCurrent() { return mWindow.MakeCurrent(); }

void WindowGlSurface::Present() {
    if (mWindow.Minimized()) return;
    CopyToWindow();
    mWindow.SwapBuffers();
}

std::vector<Color32> WindowGlSurface::ReadWindowPixels() {
    std::vector<Color32> pixels;
    if (!MakeCurrent()) return pixels;
    // Copied afresh and read before any swap, because the back buffer's contents are not
    // dependable after one. A failed MakeCurrent gives an empty list.
    CopyToWindow();
    pixels.resize(static_cast<size_t>(mWindow.DrawableWidth()) * static_cast<size_t>(mWindow.DrawableHeight()));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, mWindow.DrawableWidth(), mWindow.DrawableHeight(), GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

void WindowGlSurface::CopyToWindow() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mTarget->Framebuffer());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // The window may have changed size since the frame was drawn; the frame fills it either way.
    glBlitFramebuffer(0, 0, mTarget->Width(), mTarget->Height(), 0, 0, mWindow.DrawableWidth(),
                      mWindow.DrawableHeight(), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::string WindowGlSurface::Describe() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("SDL2 window, ") + (renderer != nullptr ? renderer : "unknown renderer");
}

} // namespace skiff::engine
