#pragma once
// OffscreenTarget: a framebuffer of an RGBA8 colour and a depth-stencil renderbuffer. Frames are drawn
// into one headless and in a window alike (a window's copy goes to the screen when it is shown), so a
// frame can always be read back.

#include "engine/render/GlObjects.h"

namespace skiff::engine {

class OffscreenTarget {
public:
    // Needs a current context.
    OffscreenTarget() : mFramebuffer(gl::MakeFramebuffer()) {}

    // Sizes the storage; false, keeping the old size, for sides below 1 or past GL's renderbuffer limit.
    bool Resize(int width, int height);
    GLuint Framebuffer() const { return mFramebuffer.Id(); }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    gl::Framebuffer mFramebuffer;
    gl::Renderbuffer mColor;
    gl::Renderbuffer mDepthStencil;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace skiff::engine
