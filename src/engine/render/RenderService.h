#pragma once
// RenderService: draws an app's frames with GL ES 3.0, in the render step of the frame: every canvas (see
// CanvasDrawListBuilder), then the debug lines and the immediate-mode labels over them. It draws into a
// surface it is given (a window's) or makes one headless; without GL the app runs on without pictures,
// which is logged once. The last frame stays readable until the next one is drawn.

#include "engine/base/Math.h"
#include "engine/base/Result.h"
#include "engine/render/DrawList.h"
#include "engine/render/ImmediateGui.h"

#include <filesystem>
#include <memory>
#include <string>

namespace skiff::engine {

class App;
class GlSurface;
class GpuTextureCache;
class ShaderCache;
class Texture;

class RenderService {
public:
    explicit RenderService(App& app);
    ~RenderService();
    RenderService(const RenderService&) = delete;
    RenderService& operator=(const RenderService&) = delete;

    static RenderService& Of(App& app);

    // Draws from now on into a headless surface of the screen's size. Without GL it logs once
    // ("rendering is off: ...") and returns false; the app runs on.
    bool StartHeadless();
    // Draws from now on into the given surface (a window's); false, logging once, when its GL cannot draw.
    bool Start(std::unique_ptr<GlSurface> surface);
    // Drops the surface and every GL object; frames are no longer drawn.
    void Stop();
    bool Drawing() const { return mSurface != nullptr; }
    const std::string& Description() const { return mDescription; }

    // ---- The last frame ----
    // Its pixels, bottom row first; nullptr when no frame was drawn.
    std::shared_ptr<Texture> CaptureFrame();
    // Writes it as PNG; an error names the file and the cause (no frame drawn, a folder that cannot be
    // written, ...). A failed write leaves no partial file under the name.
    [[nodiscard]] Result<void> SaveScreenshot(const std::filesystem::path& file);
    // Draw calls and batches of the last frame.
    int DrawCalls() const { return mDrawCalls; }
    const DrawList& LastDrawList() const { return mList; }

    // ---- Settings ----
    void SetClearColor(Color color) { mClearColor = color; }
    // Caps the texture size below what GL allows (a small cap lets tests see the oversized path).
    void SetMaxTextureSize(int pixels);
    int MaxTextureSize() const;
    // Debug lines show in development views only; on by default.
    void SetDebugLinesVisible(bool visible) { mDebugLinesVisible = visible; }

    ImmediateGui& Gui() { return mGui; }
    // The surface frames are drawn into (nullptr when not drawing); for code that draws beside the
    // service in the same context (benchmarks).
    GlSurface* Surface() { return mSurface.get(); }

    // The render step; the service hooks it into the frame.
    void RenderFrame();

private:
    void ReportUnavailable(const std::string& reason);
    void BuildDrawList();
    void Draw();

    App& mApp;
    int mHookToken;
    std::unique_ptr<GlSurface> mSurface;
    std::unique_ptr<ShaderCache> mShaders;
    std::unique_ptr<GpuTextureCache> mTextures;
    struct GpuBuffers;
    std::unique_ptr<GpuBuffers> mBuffers;
    DrawList mList;
    ImmediateGui mGui;
    Color mClearColor{0, 0, 0, 1};
    int mTextureCap = 0;
    bool mDebugLinesVisible = true;
    bool mReportedUnavailable = false;
    bool mFrameDrawn = false;
    int mDrawCalls = 0;
    uint64_t mFrame = 0;
    std::string mDescription;
};

} // namespace skiff::engine
