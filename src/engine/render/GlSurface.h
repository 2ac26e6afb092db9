#pragma once
// GlSurface: where frames are drawn: a GL ES 3 context and the framebuffer that holds the picture (an
// offscreen one headless, the window's own in a window). The render service draws through it and reads
// frames back from it.

#include <GLES3/gl3.h>

#include <string>

namespace skiff::engine {

class GlSurface {
public:
    virtual ~GlSurface() = default;

    // Makes the context current on this thread; false when the platform refuses.
    virtual bool MakeCurrent() = 0;
    // The framebuffer frames are drawn into and read from (0: the window's).
    virtual GLuint Framebuffer() const = 0;
    // Sizes the drawing area in pixels; false, changing nothing, when it cannot (a side below 1, no
    // memory for it).
    virtual bool Resize(int width, int height) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    // Shows the finished frame (a window's buffer swap); nothing headless.
    virtual void Present() {}
    // "EGL surfaceless, llvmpipe ..." for the log.
    virtual std::string Describe() const = 0;
};

} // namespace skiff::engine
