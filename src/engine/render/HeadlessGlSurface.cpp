// The surfaceless EGL context and its offscreen framebuffer.
#include "engine/render/HeadlessGlSurface.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <string>

namespace skiff::engine {

// Owns the context from the moment it is created, so every early return in Create releases it
// through this destructor.
struct HeadlessGlSurface::Egl {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    ~Egl() {
        if (context != EGL_NO_CONTEXT) {
            // EGL puts off destroying a context that is still current, so it is released from the
            // thread first.
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display, context);
        }
        // NOTE: the display is not terminated: EGL hands every caller of the surfaceless platform the
        // same display, so terminating it here would pull it from under another live surface.
    }
};

namespace {

// eglGetError reports the latest EGL call on this thread and clears the error, so this must run
// before any other EGL call. The code is printed in hex, as in 0x3003.
std::string EglErrorText(const char* step) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%04x", static_cast<unsigned>(eglGetError()));
    return std::string(step) + " failed (EGL error " + code + ")";
}

// Matches whole names in a space-separated list. A plain search for EGL_KHR_image would also
// succeed inside EGL_KHR_image_base; here the character after the match must be a space or the
// end, so the search moves on. A null list, which eglQueryString returns on failure, has no
// extensions.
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

// GL deletes act on the current context. If another surface's context were current, the ids
// released here could name objects of that one.
HeadlessGlSurface::~HeadlessGlSurface() {
    // The GL objects go while the context is still current.
    if (MakeCurrent()) mTarget.reset();
}

// Each step depends on the one before: the platform extension, the display, its own extensions,
// the context, then the framebuffer. A failure returns an error naming the step, and what was
// built so far is released by its owner.
Result<std::unique_ptr<HeadlessGlSurface>> HeadlessGlSurface::Create(int width, int height) {
    // Querying without a display gives the client extensions, which can be read before any display
    // exists.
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
    // The first extension lets a context be made current with no surface, as MakeCurrent does; the
    // second allows EGL_NO_CONFIG_KHR in eglCreateContext.
    if (!HasExtension(displayExtensions, "EGL_KHR_surfaceless_context") ||
        !HasExtension(displayExtensions, "EGL_KHR_no_config_context"))
        return MakeError("the EGL display cannot make a context without a surface");
    // The bound API is per-thread state that decides which kind of context eglCreateContext makes,
    // so it has to be set first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) return MakeError(EglErrorText("eglBindAPI"));
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (egl->context == EGL_NO_CONTEXT) return MakeError(EglErrorText("eglCreateContext (GL ES 3.0)"));
    std::unique_ptr<HeadlessGlSurface> surface(new HeadlessGlSurface(std::move(egl)));
    // The offscreen framebuffer is a GL object, so the context must be current before the target
    // is sized.
    if (!surface->MakeCurrent()) return MakeError(EglErrorText("eglMakeCurrent"));
    surface->mTarget = std::make_unique<OffscreenTarget>();
    if (!surface->Resize(width, height))
        return MakeError("no offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height) +
                         " pixels");
    return surface;
}

// With no surface attached there is no default framebuffer to draw into, so the picture has to go
// to the offscreen one.
bool HeadlessGlSurface::MakeCurrent() {
    return eglMakeCurrent(mEgl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, mEgl->context) == EGL_TRUE;
}

// glGetString returns null when no context is current, and a std::string must not be built from
// null.
std::string HeadlessGlSurface::Describe() const {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return std::string("EGL surfaceless, ") + (renderer != nullptr ? renderer : "unknown renderer");
}

} // namespace skiff::engine
