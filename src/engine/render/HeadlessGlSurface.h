#pragma once
// HeadlessGlSurface: a GL ES 3 context without any display (EGL's surfaceless platform; Mesa draws in
// software), drawing into an offscreen framebuffer of colour and depth-stencil renderbuffers.

#include "engine/base/Result.h"
#include "engine/render/GlObjects.h"
#include "engine/render/GlSurface.h"
#include "engine/render/OffscreenTarget.h"

#include <memory>

namespace skiff::engine {

class HeadlessGlSurface final : public GlSurface {
public:
    // An error names the step that failed (no surfaceless platform, no GL ES 3 context, ...).
    [[nodiscard]] static Result<std::unique_ptr<HeadlessGlSurface>> Create(int width, int height);
    ~HeadlessGlSurface() override;

    bool MakeCurrent() override;
    GLuint Framebuffer() const override { return mTarget->Framebuffer(); }
    bool Resize(int width, int height) override { return mTarget->Resize(width, height); }
    int Width() const override { return mTarget->Width(); }
    int Height() const override { return mTarget->Height(); }
    std::string Describe() const override;

    struct Egl; // display and context, kept out of this header

private:
    explicit HeadlessGlSurface(std::unique_ptr<Egl> egl);

    std::unique_ptr<Egl> mEgl;
    std::unique_ptr<OffscreenTarget> mTarget;
};

} // namespace skiff::engine
