#pragma once
// WindowGlSurface: draws into an offscreen target the size of a window's drawable area and copies each
// finished frame to the window, so the frame stays readable after it is shown.

#include "engine/render/GlSurface.h"
#include "engine/render/OffscreenTarget.h"

#include "engine/base/Math.h"

#include <memory>
#include <vector>

namespace skiff::engine {

class Window;

class WindowGlSurface final : public GlSurface {
public:
    // The window must outlive the surface. Needs the window's context current.
    explicit WindowGlSurface(Window& window);
    ~WindowGlSurface() override;

    bool MakeCurrent() override;
    GLuint Framebuffer() const override { return mTarget->Framebuffer(); }
    bool Resize(int width, int height) override { return mTarget->Resize(width, height); }
    int Width() const override { return mTarget->Width(); }
    int Height() const override { return mTarget->Height(); }
    void Present() override;
    // Copies the last frame to the window's buffer and reads that back (bottom row first, the
    // drawable's size): what the window shows after the next swap.
    std::vector<Color32> ReadWindowPixels();
    std::string Describe() const override;

private:
    void CopyToWindow();

    Window& mWindow;
    std::unique_ptr<OffscreenTarget> mTarget;
};

} // namespace skiff::engine
