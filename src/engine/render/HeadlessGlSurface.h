#pragma once
// HeadlessGlSurface: a GL ES 3 context without any display (EGL's surfaceless platform; Mesa draws in
// software), drawing into an offscreen framebuffer of colour and depth-stencil renderbuffers.

#include "engine/base/Result.h"
#include "engine/render/GlObjects.h"
#include "engine/render/GlSurface.h"

#include <memory>

namespace skiff::engine {

class HeadlessGlSurface final : public GlSurface {
public:
    // An error names the step that failed (no surfaceless platform, no GL ES 3 context, ...).
    [[nodiscard]] static Result<std::unique_ptr<HeadlessGlSurface>> Create(int width, int height);
    ~HeadlessGlSurface() override;

    bool MakeCurrent() override;
    GLuint Framebuffer() const override { return mFramebuffer.Id(); }
    bool Resize(int width, int height) override;
    int Width() const override { return mWidth; }
    int Height() const override { return mHeight; }
    std::string Describe() const override;

    struct Egl; // display and context, kept out of this header

private:
    explicit HeadlessGlSurface(std::unique_ptr<Egl> egl);

    std::unique_ptr<Egl> mEgl;
    gl::Framebuffer mFramebuffer;
    gl::Renderbuffer mColor;
    gl::Renderbuffer mDepthStencil;
    int mWidth = 0;
    int mHeight = 0;
};

} // namespace skiff::engine
