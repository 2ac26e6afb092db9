// Allocating and re-allocating the offscreen framebuffer's storage.
#include "engine/render/OffscreenTarget.h"

namespace skiff::engine {

// Builds the complete new storage beside the old and swaps it in only once GL accepts the
// framebuffer, so a refused size leaves the target as it was. The size starts at 0 x 0, so the
// first call with valid sides gets past the same-size shortcut and allocates. A context must be
// current, and a call that gets as far as attaching leaves this framebuffer bound.
bool OffscreenTarget::Resize(int width, int height) {
    if (width < 1 || height < 1) return false;
    if (width == mWidth && height == mHeight) return true;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limit);
    if (width > limit || height > limit) return false;
    auto color = gl::MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, color.Id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    auto depthStencil = gl::MakeRenderbuffer();
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil.Id());
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer.Id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.Id());
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil.Id());
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        // Put the old storage back so the target stays usable at its old size.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor.Id());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil.Id());
        return false;
    }
    // Past the completeness check, so the buffers and the size fields that describe them change
    // together.
    mColor = std::move(color);
    mDepthStencil = std::move(depthStencil);
    mWidth = width;
    mHeight = height;
    return true;
}

} // namespace skiff::engine
