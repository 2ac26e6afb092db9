#pragma once
// DrawList: one frame's drawing as the GPU gets it: one vertex array in screen pixels, one index array and
// the batches that draw ranges of it, each with one material, one texture, one clip and one stencil step.
// Built on the CPU from the UI (CanvasDrawListBuilder) and drawn by the render service, so the order,
// batching and clipping rules can be checked without a GPU.

#include "engine/base/Math.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace skiff::engine {

class GlyphAtlas;
class Material;
class Texture;

// The layout of the vertex buffer (see ShaderInterface.h for the attribute names).
struct RenderVertex {
    float position[3];
    uint8_t color[4];
    float uv0[2];
    float uv1[2];
    float uv2[2];
    float uv3[2];
    float normal[3];
    float tangent[4];
};

// What _MainTex samples: a texture, a glyph atlas, or (both null) plain white.
struct TextureSource {
    const Texture* texture = nullptr;
    const GlyphAtlas* atlas = nullptr;
    bool operator==(const TextureSource&) const = default;
};

struct ScissorBox {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScissorBox&) const = default;
};

enum class StencilStep {
    Test,     // draw where the stencil holds stencilRef (everywhere when stencilRef is 0)
    Push,     // a mask's shape: where the stencil holds stencilRef - 1, raise it to stencilRef
    Pop,      // the same shape again, lowering stencilRef back to stencilRef - 1 (never shows)
    Disabled, // a graphic that masks do not clip
};

enum class Primitive { Triangles, Lines };

struct DrawBatch {
    const Material* material = nullptr; // nullptr: the default UI material
    TextureSource texture;
    Primitive primitive = Primitive::Triangles;
    std::optional<ScissorBox> scissor;
    StencilStep stencil = StencilStep::Test;
    int stencilRef = 0;
    bool colorWrite = true;
    // Fragments without coverage are dropped (a mask's shape is its visible pixels, not its quad).
    bool alphaClip = false;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
    // Screen bounds of what the batch draws, so later graphics can tell whether they may join it.
    Rect bounds;

    // Whether a graphic with this state may be drawn in the same call.
    bool SameState(const DrawBatch& other) const {
        return material == other.material && texture == other.texture && primitive == other.primitive &&
               scissor == other.scissor && stencil == other.stencil && stencilRef == other.stencilRef &&
               colorWrite == other.colorWrite && alphaClip == other.alphaClip;
    }
};

struct DrawList {
    std::vector<RenderVertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<DrawBatch> batches;

    void Clear() {
        vertices.clear();
        indices.clear();
        batches.clear();
    }
};

} // namespace skiff::engine
