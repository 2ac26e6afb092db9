// The surfaceless EGL context and its offscreen framebuffer.
#include "engine/render/HeadlessGlSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

namespace skiff::engine {

struct HeadlessGlSurface::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    ~Egl() {
        if (context != EGL_NO_CONTEXT) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // NOTE: the display is not terminated: EGL hands every caller of the surfaceless platform the
        // same display, so terminating it here would pull it from under another live surface.
    }
};

namespace {

std::string EglErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

bool HasExtension(const char* list, std::string_view name) {
    if (list == nullptr) return false;
    std::string_view all(list);
    size_t at = 0;
    while ((at = all.find(name, at)) != std::string_view::npos) {
        size_t end = at + name.size();
        if ((at == 0 || all[at - 1] == ' ') && (end == all.size() || all[end] == ' ')) return true;
        at = end;
    }
    return false;
}

} // namespace

HeadlessGlSurface::HeadlessGlSurface(std::unique_ptr<Egl> egl) : mEgl(std::move(egl)) {}

HeadlessGlSurface::~HeadlessGlSurface() {
    // The GL objects go while the context is still current.
    if (MakeCurrent()) {
        mFramebuffer.Reset();
        mColor.Reset();
        mDepthStencil.Reset();
    }
}

Result<std::unique_ptr<HeadlessGlSurface>> HeadlessGlSurface::Create(int width, int height) {
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return MakeError("EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)");
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr) return MakeError("EGL has no eglGetPlatformDisplayEXT");
    auto egl = std::make_unique<Egl>();
    egl->display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (egl->display == EGL_NO_DISPLAY) return MakeError(EglErrorText("eglGetPlatformDisplayEXT"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(egl->display, &major, &minor)) return MakeError(EglErrorText("eglInitialize"));
    const char* displayExtensions = eglQueryString(egl->display, EGL_EXTENSIONS);
    if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(displayExtensions, "EGL_KHR_no_config_context"))
        return MakeError("the EGL display cannot make a context without a surface");
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return MakeError(EglErrorText("eglBindAPI"));
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (egl->context == EGL_NO_CONTEXT) return MakeError(EglErrorText("eglCreateContext (GL ES 3.0)"));
    std::unique_ptr<HeadlessGlSurface> surface(new HeadlessGlSurface(std::move(egl)));
    if (!surface->MakeCurrent()) return MakeError(EglErrorText("eglMakeCurrent"));
    surface->mFramebuffer = gl::MakeFramebuffer();
    if (!surface->Resize(width, height))
        return MakeError("no offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels");
    return surface;
}

bool HeadlessGlSurface::MakeCurrent() {
    return eglMakeCurrent(mEgl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, mEgl->context) == EGL_TRUE;
}

bool HeadlessGlSurface::Resize(int width, int height) {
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
        // Put the old storage back so the surface stays usable at its old size.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, mColor.Id());
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, mDepthStencil.Id());
        return false;
    }
    mColor = std::move(color);
    mDepthStencil = std::move(depthStencil);
    mWidth = width;
    mHeight = height;
    return true;
}

std::string HeadlessGlSurface::Describe() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("EGL surfaceless, ") + (renderer != nullptr ? renderer : "unknown renderer");
}

} // namespace skiff::engine
