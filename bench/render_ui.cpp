// One frame of a screen of 500 images and 5,000 characters across three canvases, drawn headless (Mesa's
// software rasteriser): the whole render step (draw list, upload, batches) per frame, against the floor:
// the same vertices drawn from one prebuilt buffer with the same shader and textures in the fewest draw
// calls (one per texture). Both wait for the GPU to finish. Reports the draw calls of a frame.
#include "BenchRatio.h"
#include "UiScreen.h"
#include "engine/assembly/GameApp.h"

#include "engine/render/GlObjects.h"
#include "engine/render/GlSurface.h"
#include "engine/render/RenderService.h"
#include "engine/render/ShaderInterface.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/VertexLayout.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/GlyphAtlas.h"
#include "engine/ui/UiSystem.h"

#include <GLES3/gl3.h>

#include <cstddef>
#include <map>
#include <optional>

using namespace skiff::engine;

namespace {

// The floor: the last frame's vertices in a static buffer, its indices regrouped by texture.
class FloorDraw {
public:
    // Copies what it needs from the list into GL buffers, so later frames can't change the floor.
    // Indices are gathered per texture and then laid end to end. Batches using textures A, B, A
    // with 6 indices each become two draws, one of 12 indices and one of 6. Paint order across
    // textures is given up for the lower call count; the triangles stay the same.
    FloorDraw(const DrawList& list, GLuint framebuffer, int width, int height)
        : mFramebuffer(framebuffer), mWidth(width), mHeight(height) {
        auto program = ShaderProgram::BuildDefault();
        // A failed build leaves mProgram empty rather than throwing. Ready() reports it.
        if (program) mProgram.emplace(std::move(program).Value());
        std::map<const void*, std::vector<uint32_t>> byTexture;
        std::map<const void*, TextureSource> sources;
        for (const DrawBatch& batch : list.batches) {
            // The texture pointer wins over the atlas. A batch with neither gets the null key, so
            // all such batches share one group.
            const void* key = batch.texture.texture != nullptr ? static_cast<const void*>(batch.texture.texture)
                                                               : static_cast<const void*>(batch.texture.atlas);
            sources[key] = batch.texture;
            auto& indices = byTexture[key];
            // Indices are copied unchanged, since the vertex buffer below holds the list's full
            // vertex array in its original order.
            indices.insert(indices.end(), list.indices.begin() + batch.firstIndex,
                           list.indices.begin() + batch.firstIndex + batch.indexCount);
        }
        std::vector<uint32_t> indices;
        for (auto& [key, group] : byTexture) {
            // The current size of indices is this group's start, so the entry must be made before
            // the group is appended.
            mDraws.push_back(
                {Upload(sources[key]), static_cast<uint32_t>(indices.size()), static_cast<uint32_t>(group.size())});
            indices.insert(indices.end(), group.begin(), group.end());
        }
        // The vertex array is bound first because it records the index buffer binding and the
        // attribute layout. The layout call in turn needs the vertex buffer bound.
        glBindVertexArray(mVertexArray.Id());
        glBindBuffer(GL_ARRAY_BUFFER, mVertices.Id());
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.vertices.size() * sizeof(RenderVertex)),
                     list.vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mIndices.Id());
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint32_t)),
                     indices.data(), GL_STATIC_DRAW);
        BindRenderVertexLayout();
        // Unbound so that a later index buffer binding elsewhere doesn't replace the one recorded
        // here.
        glBindVertexArray(0);
    }

    // Must be true before Draw() is called, which dereferences the program without a check.
    bool Ready() const { return mProgram.has_value(); }

    // Sets target, blending, program and uniforms on every call, because the renderer works in the
    // same GL context and may leave other values behind.
    void Draw() {
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glViewport(0, 0, mWidth, mHeight);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        glEnable(GL_BLEND);
        // Alpha has its own source factor of one, so an opaque target stays opaque. Source alpha
        // 0.5 over 1 gives 0.5 + 0.5 = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(mProgram->Id());
        const auto projection = shader_interface::ScreenToClip(mWidth, mHeight);
        glUniformMatrix4fv(mProgram->Uniform("u_projection"), 1, GL_FALSE, projection.data());
        // The sampler reads unit 0, the unit made active before the textures are bound below.
        glUniform1i(mProgram->Uniform("_MainTex"), 0);
        glUniform4f(mProgram->Uniform("_Color"), 1, 1, 1, 1);
        glUniform1f(mProgram->Uniform("u_alphaClip"), 0);
        glBindVertexArray(mVertexArray.Id());
        glActiveTexture(GL_TEXTURE0);
        for (const auto& draw : mDraws) {
            glBindTexture(GL_TEXTURE_2D, draw.texture);
            // With an index buffer bound, the last argument is a byte offset: a draw starting at
            // index 12 passes 48.
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(draw.count), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(static_cast<size_t>(draw.first) * sizeof(uint32_t)));
        }
        glBindVertexArray(0);
        // GL calls only queue work. Without the wait, the time would cover submission and not the
        // drawing.
        glFinish();
    }

    size_t DrawCalls() const { return mDraws.size(); }

private:
    // A range of the merged index buffer, with first and count in indices, not bytes.
    struct DrawCall {
        GLuint texture;
        uint32_t first;
        uint32_t count;
    };

    // Makes a separate GL copy of the source's pixels and returns its id. The owning object goes
    // into mTextures, which keeps the id valid as long as this FloorDraw lives.
    GLuint Upload(const TextureSource& source) {
        auto texture = gl::MakeTexture();
        glBindTexture(GL_TEXTURE_2D, texture.Id());
        // Atlas rows are one byte per pixel and tightly packed. With the default alignment of 4, a
        // row of 10 bytes would be read as 12 and the glyphs would shear.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        if (source.texture != nullptr) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, source.texture->Width(), source.texture->Height(), 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, source.texture->Pixels().data());
        } else if (source.atlas != nullptr) {
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, source.atlas->Width(), source.atlas->Height(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, source.atlas->Pixels().data());
            // The single channel holds coverage. The swizzle makes the shader read it as white
            // with that coverage as alpha, so one shader serves images and text.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
        } else {
            const uint8_t white[4] = {255, 255, 255, 255};
            // One opaque white texel, so that untextured batches still have something to sample.
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        }
        // Only level 0 is uploaded. The default minification filter expects mipmaps and would
        // leave the texture incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Read before the move, which hands the texture over to mTextures.
        GLuint id = texture.Id();
        mTextures.push_back(std::move(texture));
        return id;
    }

    GLuint mFramebuffer;
    int mWidth;
    int mHeight;
    std::optional<ShaderProgram> mProgram;
    gl::VertexArray mVertexArray = gl::MakeVertexArray();
    gl::Buffer mVertices = gl::MakeBuffer();
    gl::Buffer mIndices = gl::MakeBuffer();
    std::vector<gl::TextureObject> mTextures;
    std::vector<DrawCall> mDraws;
};

void BM_RenderUi(benchmark::State& state) {
    GameApp app;
    // A fixed step advances each frame by the same amount, however long the drawing took.
    app.GetClock().SetFixedStep(1.0f / 30);
    skiff::bench::UiScreen screen(app);
    RenderService& renderer = RenderService::Of(app);
    if (!renderer.StartHeadless()) {
        state.SkipWithError("no headless GL ES 3");
        return;
    }
    app.Frame(); // lays out, builds every mesh and uploads the textures once
    app.Frame();
    GlSurface& surface = *renderer.Surface();
    // Takes the second frame's draw list and the renderer's own framebuffer and size, so both
    // sides fill the same pixels. Declared after app, so its GL objects are released before app is
    // torn down.
    FloorDraw floor(renderer.LastDrawList(), surface.Framebuffer(), surface.Width(), surface.Height());
    if (!floor.Ready()) {
        state.SkipWithError("the built-in shader does not build");
        return;
    }
    skiff::bench::MeasureRatio(
        state, 1,
        [&] {
            app.Frame();
            // Matches the wait at the end of FloorDraw::Draw().
            glFinish();
        },
        [&] { floor.Draw(); });
    // Read after the measurement, so these describe the last frame drawn. The gap between the two
    // draw call counts shows how far the renderer's batching is from one call per texture.
    state.counters["draw_calls"] = renderer.DrawCalls();
    state.counters["floor_draw_calls"] = static_cast<double>(floor.DrawCalls());
    state.counters["batches"] = static_cast<double>(renderer.LastDrawList().batches.size());
}
BENCHMARK(BM_RenderUi)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
