// Drawing a frame: build the draw list, upload it, run its batches; and reading the frame back.
#include "engine/render/RenderService.h"

#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "engine/render/CanvasDrawListBuilder.h"
#include "engine/render/GlObjects.h"
#include "engine/render/GlSurface.h"
#include "engine/render/GpuTextureCache.h"
#include "engine/render/HeadlessGlSurface.h"
#include "engine/render/ShaderCache.h"
#include "engine/render/ShaderInterface.h"
#include "engine/render/VertexLayout.h"
#include "engine/ui/Camera.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <system_error>

namespace skiff::engine {

namespace {

// GL copies of textures not drawn for this many frames are freed.
constexpr uint64_t TEXTURE_IDLE_FRAMES = 300;

} // namespace

// Creating the names is already a GL call, so an instance may only be built and destroyed with the
// surface's context current; Start and Stop both see to that.
struct RenderService::GpuBuffers {
    gl::VertexArray vertexArray = gl::MakeVertexArray();
    gl::Buffer vertices = gl::MakeBuffer();
    gl::Buffer indices = gl::MakeBuffer();

    GpuBuffers() {
        glBindVertexArray(vertexArray.Id());
        glBindBuffer(GL_ARRAY_BUFFER, vertices.Id());
        // The vertex array records the index buffer binding but not the GL_ARRAY_BUFFER one, so
        // Draw gets this buffer back with the vertex array and has to bind the vertex buffer again
        // itself.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices.Id());
        BindRenderVertexLayout();
        glBindVertexArray(0);
    }
};

RenderService::RenderService(App& app) : mApp(app) {
    mHookToken = app.AddPhaseHook(FramePhase::Render, [this] { RenderFrame(); });
}

RenderService::~RenderService() {
    mApp.RemovePhaseHook(mHookToken);
    Stop();
}

RenderService& RenderService::Of(App& app) { return app.Extension<RenderService>(); }

// The flag is not cleared by Stop or a later successful Start, so a second failure stays silent
// even when its reason differs.
void RenderService::ReportUnavailable(const std::string& reason) {
    if (mReportedUnavailable) return;
    mReportedUnavailable = true;
    Log::Warning("rendering is off: " + reason + "; the run goes on without pictures");
}

// When no surface can be created Start is not reached, so a surface already in use stays in place.
bool RenderService::StartHeadless() {
    auto surface = HeadlessGlSurface::Create(mApp.GetDevice().ScreenWidth(), mApp.GetDevice().ScreenHeight());
    if (!surface) {
        ReportUnavailable(surface.ErrorText());
        return false;
    }
    return Start(std::move(surface).Value());
}

// Stop has to come first because it makes the old context current; after it the new surface's
// MakeCurrent decides where the GL calls below go. The members are filled only after the shader
// builds, so a failure reported here leaves the service stopped, with Drawing() false.
bool RenderService::Start(std::unique_ptr<GlSurface> surface) {
    Stop();
    if (!surface || !surface->MakeCurrent()) {
        ReportUnavailable("the GL context cannot be made current");
        return false;
    }
    auto shaders = std::make_unique<ShaderCache>();
    if (auto ready = shaders->Initialize(); !ready) {
        ReportUnavailable("the built-in UI shader does not build (" + ready.ErrorText() + ")");
        return false;
    }
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    mShaders = std::move(shaders);
    mTextures = std::make_unique<GpuTextureCache>(std::max(1, limit));
    // The cap outlives Stop, so it is applied to each new cache: with a GL limit of 4096 a cap of
    // 256 gives 256, and a cap of 9000 still gives 4096. Zero or less means no cap.
    if (mTextureCap > 0) mTextures->SetMaxSize(std::min(mTextures->MaxSize(), mTextureCap));
    mBuffers = std::make_unique<GpuBuffers>();
    mDescription = surface->Describe();
    mSurface = std::move(surface);
    mFrameDrawn = false;
    return true;
}

void RenderService::Stop() {
    if (!mSurface) return;
    // GL objects go first, while their context is current; the surface (and its context) last.
    mSurface->MakeCurrent();
    mBuffers.reset();
    mTextures.reset();
    mShaders.reset();
    mSurface.reset();
    mFrameDrawn = false;
}

void RenderService::SetMaxTextureSize(int pixels) {
    mTextureCap = pixels;
    if (!mTextures) return;
    GLint limit = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limit);
    mTextures->SetMaxSize(pixels > 0 ? std::min(pixels, static_cast<int>(limit)) : static_cast<int>(limit));
}

int RenderService::MaxTextureSize() const { return mTextures ? mTextures->MaxSize() : 0; }

// Every return path ends the gui's frame, or the lines added each frame would pile up while
// nothing is drawn.
void RenderService::RenderFrame() {
    if (!mSurface) {
        mGui.EndFrame();
        return;
    }
    ++mFrame;
    const Device& device = mApp.GetDevice();
    if (!mSurface->MakeCurrent()) {
        mGui.EndFrame();
        return;
    }
    // A headless surface follows the screen; a window's follows the window (which sets the screen).
    if (mSurface->Width() != device.ScreenWidth() || mSurface->Height() != device.ScreenHeight())
        mSurface->Resize(device.ScreenWidth(), device.ScreenHeight());
    // Both steps take the size from the surface rather than the device, so they agree with the
    // framebuffer even when the resize was refused.
    BuildDrawList();
    Draw();
    mSurface->Present();
    mTextures->Sweep(mFrame, TEXTURE_IDLE_FRAMES);
    mGui.EndFrame();
}

// The order of adding is the stacking order, as Draw runs without a depth test: UI, then lines,
// then labels on top.
void RenderService::BuildDrawList() {
    int width = mSurface->Width(), height = mSurface->Height();
    CanvasDrawListBuilder builder(mList, width, height);
    builder.AddUi(UiSystem::Of(mApp));
    if (mDebugLinesVisible && !mGui.Lines().empty()) {
        const Camera* camera = Camera::Main(mApp.GetWorld());
        std::vector<Vector3> points;
        for (size_t i = 0; i < mGui.Lines().size(); ++i) {
            const DebugLine& line = mGui.Lines()[i];
            Vector3 from = camera != nullptr ? camera->WorldToScreenPoint(line.from) : line.from;
            Vector3 to = camera != nullptr ? camera->WorldToScreenPoint(line.to) : line.to;
            points = {from, to};
            builder.AddLines(points, Color32::From(line.color));
        }
    }
    // Runs the drawers only now, so a line that one of them adds has missed the loop above and is
    // dropped by EndFrame.
    const auto& labels = mGui.CollectLabels();
    if (!labels.empty()) {
        FontFace& face = FontFace::Default();
        TextGenerator generator;
        std::vector<UIVertex> quads;
        // The y flip below, traced for a screen 600 pixels high: a label at y 10 with height 20
        // gets its bottom edge at 600 - 10 - 20 = 570, so its top edge lies at 590, 10 pixels
        // below the top. The quads are copied out each time because the one generator is reused.
        for (const GuiLabel& label : labels) {
            TextGenerationSettings settings;
            settings.font = &face;
            settings.fontSize = label.style.fontSize;
            settings.textAnchor = TextAnchor::UpperLeft;
            settings.horizontalOverflow =
                label.style.wordWrap ? HorizontalWrapMode::Wrap : HorizontalWrapMode::Overflow;
            settings.verticalOverflow = VerticalWrapMode::Truncate;
            // Labels count from the top-left corner; the screen's pixels from the bottom-left.
            settings.rect = Rect{label.rect.x, static_cast<float>(height) - label.rect.y - label.rect.height,
                                 label.rect.width, label.rect.height};
            settings.color = Color32::From(label.style.color);
            generator.Populate(label.text, settings);
            quads.insert(quads.end(), generator.Verts().begin(), generator.Verts().end());
        }
        builder.AddQuads(quads, TextureSource{nullptr, &face.Atlas()});
    }
    builder.Finish();
}

// GL state survives between frames and other code may draw in the same context, so the state the
// batches build on is set again here. The scissor and the write masks come before glClear because
// they limit what it clears.
void RenderService::Draw() {
    int width = mSurface->Width(), height = mSurface->Height();
    glBindFramebuffer(GL_FRAMEBUFFER, mSurface->Framebuffer());
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(mClearColor.r, mClearColor.g, mClearColor.b, mClearColor.a);
    glClearStencil(0);
    glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glEnable(GL_BLEND);
    // Alpha adds up as coverage instead of being weighted by itself: 0.5 drawn over 0.5 gives 0.5
    // + 0.5 * 0.5 = 0.75, where the colour factors would give 0.5.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mDrawCalls = 0;
    // Set before the early return, since a frame of nothing but the clear colour can be captured
    // too.
    mFrameDrawn = true;
    if (mList.batches.empty()) return;

    glBindVertexArray(mBuffers->vertexArray.Id());
    glBindBuffer(GL_ARRAY_BUFFER, mBuffers->vertices.Id());
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mList.vertices.size() * sizeof(RenderVertex)),
                 mList.vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mList.indices.size() * sizeof(uint32_t)),
                 mList.indices.data(), GL_STREAM_DRAW);
    const auto projection = shader_interface::ScreenToClip(width, height);
    glActiveTexture(GL_TEXTURE0);
    // Uniform values belong to a program, so the projection and the texture unit are sent again at
    // each switch; starting from null makes the first batch count as one.
    const ShaderProgram* current = nullptr;
    for (const DrawBatch& batch : mList.batches) {
        if (batch.indexCount == 0) continue;
        const Material* material = batch.material;
        ShaderProgram& program = mShaders->ProgramFor(material != nullptr ? material->ShaderName() : std::string());
        if (&program != current) {
            glUseProgram(program.Id());
            glUniformMatrix4fv(program.Uniform("u_projection"), 1, GL_FALSE, projection.data());
            glUniform1i(program.Uniform("_MainTex"), 0);
            current = &program;
        }
        // Set for every batch, because the program would otherwise keep the tint of the material
        // drawn before.
        Color tint =
            material != nullptr && material->HasColor("_Color") ? material->GetColor("_Color") : Color::White();
        glUniform4f(program.Uniform("_Color"), tint.r, tint.g, tint.b, tint.a);
        glUniform1f(program.Uniform("u_alphaClip"), batch.alphaClip ? 1.0f : 0.0f);
        if (material != nullptr) {
            for (const auto& [name, value] : material->Floats())
                if (GLint at = program.Uniform(name); at >= 0) glUniform1f(at, value);
            for (const auto& [name, value] : material->Colors())
                if (GLint at = program.Uniform(name); at >= 0) glUniform4f(at, value.r, value.g, value.b, value.a);
        }
        mTextures->Bind(batch.texture, mFrame);
        if (batch.scissor) {
            glEnable(GL_SCISSOR_TEST);
            glScissor(batch.scissor->x, batch.scissor->y, batch.scissor->width, batch.scissor->height);
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        // The stencil holds how many nested masks cover a pixel. Pushing mask 1 raises 0 to 1
        // under its shape; pushing mask 2 raises 1 to 2 only where mask 1 already counts, so
        // content with reference 2 shows only where both overlap. Popping 2 lowers those pixels to
        // 1 again, and has to cover the same pixels as the push, or the higher value stays behind.
        switch (batch.stencil) {
        case StencilStep::Disabled: glDisable(GL_STENCIL_TEST); break;
        case StencilStep::Test:
            if (batch.stencilRef == 0) {
                glDisable(GL_STENCIL_TEST);
            } else {
                glEnable(GL_STENCIL_TEST);
                glStencilFunc(GL_EQUAL, batch.stencilRef, 0xFF);
                glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
            }
            break;
        case StencilStep::Push:
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, batch.stencilRef - 1, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
            break;
        case StencilStep::Pop:
            glEnable(GL_STENCIL_TEST);
            glStencilFunc(GL_EQUAL, batch.stencilRef, 0xFF);
            glStencilOp(GL_KEEP, GL_KEEP, GL_DECR);
            break;
        }
        // With colour writes off a batch can still change the stencil, which glColorMask does not
        // touch.
        GLboolean write = batch.colorWrite ? GL_TRUE : GL_FALSE;
        glColorMask(write, write, write, write);
        // With an index buffer bound the last argument is a byte offset into it: firstIndex 6
        // starts at byte 24.
        glDrawElements(batch.primitive == Primitive::Lines ? GL_LINES : GL_TRIANGLES,
                       static_cast<GLsizei>(batch.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<size_t>(batch.firstIndex) * sizeof(uint32_t)));
        ++mDrawCalls;
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glBindVertexArray(0);
}

// Reads the surface's framebuffer rather than the screen, so it can run after Present, and returns
// null until the current surface has had a frame drawn.
std::shared_ptr<Texture> RenderService::CaptureFrame() {
    if (!mSurface || !mFrameDrawn || !mSurface->MakeCurrent()) return nullptr;
    auto frame = std::make_shared<Texture>(mSurface->Width(), mSurface->Height(), "frame");
    glBindFramebuffer(GL_READ_FRAMEBUFFER, mSurface->Framebuffer());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // GL reads the bottom row first, as textures keep their rows.
    glReadPixels(0, 0, frame->Width(), frame->Height(), GL_RGBA, GL_UNSIGNED_BYTE, frame->MutablePixels().data());
    // The picture is opaque as shown; a window's alpha channel does not belong in a screenshot.
    for (Color32& pixel : frame->MutablePixels()) pixel.a = 255;
    frame->Apply();
    return frame;
}

// Writes to a sibling file and renames it at the end, so a failed write leaves an earlier
// screenshot under the target name untouched.
Result<void> RenderService::SaveScreenshot(const std::filesystem::path& file) {
    std::error_code probe;
    if (std::filesystem::is_directory(file, probe))
        return MakeError("screenshot '" + file.string() + "': cannot write the file: it is a folder");
    auto frame = CaptureFrame();
    if (!frame) return MakeError("screenshot '" + file.string() + "': no frame was drawn");
    auto png = SKIFF_TRY_PREFIXED(frame->EncodeToPNG(), "screenshot '" + file.string() + "': ");
    std::filesystem::path partial = file;
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return MakeError("screenshot '" + file.string() + "': cannot write the file");
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        // Closing by hand flushes the last bytes, so the check after it also catches a disk that
        // filled up at the end.
        out.close();
        if (!out) {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return MakeError("screenshot '" + file.string() + "': writing failed (disk full?)");
        }
    }
    std::error_code error;
    // The sibling lies in the same folder, so this needs no copy across file systems, and it
    // replaces an existing screenshot.
    std::filesystem::rename(partial, file, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return MakeError("screenshot '" + file.string() + "': " + error.message());
    }
    return {};
}

} // namespace skiff::engine
