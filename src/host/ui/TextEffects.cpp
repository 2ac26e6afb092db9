// The mesh rewrites of the text effects, and OutlineEx's material and canvas channels.
#include "host/ui/TextEffects.h"

#include "host/ui/ContentShaders.h"

#include "engine/assets/Material.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace skiff::host {

using engine::UIVertex;
using engine::Vector2;

namespace {

// Reworks finished text meshes as triangle streams, in which each character quad takes six
// vertices: corners 0, 1, 2, then 2, 3, 0. UISpacingText moves characters and writes them back
// into the existing mesh by index, while UIGradientText and OutlineEx empty the mesh and refill it
// from the changed stream. OutlineEx also depends on its Awake, which gives the graphic the
// material and the canvas the vertex channels that its packed values travel in.
UISpacingText::HorizontalAligmentType Classify(engine::TextAnchor anchor) {
    using engine::TextAnchor;
    using Type = UISpacingText::HorizontalAligmentType;
    switch (anchor) {
    case TextAnchor::UpperLeft:
    case TextAnchor::MiddleLeft:
    case TextAnchor::LowerLeft: return Type::Left;
    case TextAnchor::UpperCenter:
    case TextAnchor::MiddleCenter:
    case TextAnchor::LowerCenter: return Type::Center;
    default: return Type::Right;
    }
}

// The characters of each line, split at line feeds (the generator makes one quad per code point).
std::vector<int> LineLengths(const std::string& text) {
    // Starts with one line, so empty text still yields one of length 0. "ab\nc" gives {2, 1}, and
    // a trailing line feed adds a 0.
    std::vector<int> lengths{0};
    for (char32_t codepoint : engine::DecodeUtf8(text)) {
        if (codepoint == U'\n')
            lengths.push_back(0);
        else
            ++lengths.back();
    }
    return lengths;
}

} // namespace

// Gives each character a step count k from its line's fixed point and shifts it by Spacing * k.
// Only x changes, and the line ranges come from the text itself, so they rely on the mesh holding
// one quad per code point.
void UISpacingText::ModifyMesh(engine::VertexHelper& helper) {
    if (!IsActive() || helper.CurrentVertCount() == 0) return;
    const auto* text = GetComponent<engine::Text>();
    SKIFF_LOG_RETURN_IF(text == nullptr, engine::Log::Error, "Missing Text component"); // sic: log readers
    const HorizontalAligmentType alignment = Classify(text->Alignment());
    std::vector<UIVertex> stream;
    helper.GetUIVertexStream(stream);

    const std::vector<int> lengths = LineLengths(text->GetText());
    const auto lineCount = static_cast<int>(lengths.size());
    std::vector<Line> lines;
    lines.reserve(lengths.size());
    for (int i = 0; i < lineCount; ++i) {
        // For "ab\nc" the first line has 3 quads, vertices 0 to 17, and the second starts at 18
        // and ends at 23.
        const int start = i == 0 ? 0 : lines.back().EndVertexIndex() + 1;
        // Every line but the last ends in its line-break quad.
        const bool last = i > 0 && i == lineCount - 1;
        lines.emplace_back(start, last ? lengths[i] : lengths[i] + 1);
    }

    const int streamCount = static_cast<int>(stream.size());
    const int meshCount = helper.CurrentVertCount();
    for (int i = 0; i < lineCount; ++i) {
        const Line& line = lines[i];
        const bool last = i > 0 && i == lineCount - 1;
        const int start = line.StartVertexIndex();
        // Comes to 6n + 5 for a line of n characters. The last of several lines has no line-break
        // quad in its range, so 6 is added to match the others; a lone line is counted with one
        // and needs nothing.
        const int c = line.EndVertexIndex() - start + (last ? 6 : 0);
        // A lone line's range runs one quad past its characters, so the stream's size has to bound
        // the loop too.
        for (int j = std::max(start, 0); j <= line.EndVertexIndex() && j < streamCount; ++j) {
            float k = 0;
            switch (alignment) {
            case HorizontalAligmentType::Left: k = float((j - start) / 6); break;
            case HorizontalAligmentType::Center:
                // For three characters c is 23, and k is -1, 0, 1. For two c is 17, and the extra
                // half makes it -0.5, 0.5, so both stay centred.
                k = float((j - start) / 6 - c / 12) + ((c / 6) % 2 == 0 ? 0.5f : 0.0f);
                break;
            // For three characters k is -2, -1, 0: the last one stays at the right edge. This
            // relies on integer division rounding toward zero.
            case HorizontalAligmentType::Right: k = float((j - start - c) / 6 + 1); break;
            }
            UIVertex& vertex = stream[j];
            vertex.position.x += Spacing * k;
            const int corner = j % 6;
            if (corner == 3 || corner == 5) continue; // repeats of corners 2 and 0
            // The mesh stores four vertices per quad. Stream vertex 10 is corner 4 of quad 1,
            // which is mesh vertex 4 + 3 = 7.
            const int meshIndex = 4 * (j / 6) + (corner == 4 ? 3 : corner);
            if (meshIndex < meshCount) helper.SetUIVertex(vertex, meshIndex);
        }
    }
}

void UIGradientText::ModifyMesh(engine::VertexHelper& helper) {
    if (!IsActive()) return;
    helper.GetUIVertexStream(mVertexList);
    for (size_t i = 0; i < mVertexList.size(); ++i) {
        const size_t corner = i % 6;
        // Corner 5 repeats corner 0, so it must get the same colour. The colour replaces the
        // text's own, alpha included.
        const bool top = corner == 0 || corner == 1 || corner == 5;
        mVertexList[i].color = top ? topColor : bottomColor;
    }
    // The stream holds the whole mesh, so the old vertices have to go before it is added back.
    helper.Clear();
    helper.AddUIVertexTriangleStream(mVertexList);
}

namespace {

// One buffer for every OutlineEx: meshes are rebuilt on the main thread only, and each rewrite empties
// what it used before it returns.
std::vector<UIVertex>& SharedOutlineStream() {
    static std::vector<UIVertex> stream;
    return stream;
}

// Zero counts as negative, so a triangle with no extent along an axis is shifted along it, not
// widened.
float Sign(float value) { return value > 0 ? 1.0f : -1.0f; }

// Pushes each vertex away from the centre of the triangle's bounding box. Both halves of an
// upright quad have the same box, so their shared corners move alike and no seam opens. With width
// 1.5, a quad from (0, 0) to (10, 20) becomes (-1.5, -1.5) to (11.5, 21.5).
void GrowTriangle(UIVertex* triangle, engine::Color color, float width) {
    const Vector2 p1{triangle[0].position.x, triangle[0].position.y};
    const Vector2 p2{triangle[1].position.x, triangle[1].position.y};
    const Vector2 p3{triangle[2].position.x, triangle[2].position.y};
    const Vector2 centre{(std::min({p1.x, p2.x, p3.x}) + std::max({p1.x, p2.x, p3.x})) / 2,
                         (std::min({p1.y, p2.y, p3.y}) + std::max({p1.y, p2.y, p3.y})) / 2};
    const Vector2 e1 = p2 - p1;
    const Vector2 e2 = p3 - p2;
    const Vector2 t1 = triangle[0].uv0, t2 = triangle[1].uv0, t3 = triangle[2].uv0;
    // The share of each edge along x; a zero-length edge counts as not horizontal at all.
    auto horizontalness = [](Vector2 edge) {
        const float length = edge.Length();
        return length > 0 ? std::fabs(edge.x / length) : 0.0f;
    };
    // The first two edges of a stream triangle are sides of the quad; the third is its diagonal
    // and is not used. Texture steps are kept as vectors, so a glyph stored rotated in the texture
    // works too.
    const bool firstIsX = horizontalness(e1) > horizontalness(e2);
    const Vector2 triX = firstIsX ? e1 : e2;
    const Vector2 uvX = firstIsX ? t2 - t1 : t3 - t2;
    const Vector2 triY = firstIsX ? e2 : e1;
    const Vector2 uvY = firstIsX ? t3 - t2 : t2 - t1;
    const Vector2 uvMin{std::min({t1.x, t2.x, t3.x}), std::min({t1.y, t2.y, t3.y})};
    const Vector2 uvMax{std::max({t1.x, t2.x, t3.x}), std::max({t1.y, t2.y, t3.y})};
    // Cancels the direction in which the edge happens to run, since the two halves of a quad run
    // along x in opposite directions.
    const float sx = triX.x > 0 ? 1.0f : -1.0f;
    const float sy = triY.y > 0 ? 1.0f : -1.0f;
    // Texture units per local unit along each edge; a degenerate edge adds no texture growth rather than
    // dividing by zero.
    const float lengthX = triX.Length();
    const float lengthY = triY.Length();
    const Vector2 uvPerX = lengthX > 0 ? uvX / lengthX : Vector2{};
    const Vector2 uvPerY = lengthY > 0 ? uvY / lengthY : Vector2{};

    for (int v = 0; v < 3; ++v) {
        UIVertex& vertex = triangle[v];
        const float dx = Sign(vertex.position.x - centre.x) * width;
        const float dy = Sign(vertex.position.y - centre.y) * width;
        vertex.position.x += dx;
        vertex.position.y += dy;
        // If u runs from 0.2 to 0.3 over 10 units, that is 0.01 per unit, so a width of 1.5
        // extends it to 0.185 and 0.315 and the glyph keeps its size.
        vertex.uv0 = vertex.uv0 + uvPerX * (dx * sx) + uvPerY * (dy * sy);
        // These are the texture bounds from before the growth, taken from copies made ahead of
        // this loop.
        vertex.uv1 = uvMin;
        vertex.uv2 = uvMax;
        // The colour is split between uv3 and the tangent, and the width goes into the normal.
        // Awake must enable each channel used here, so change the two together.
        vertex.uv3 = {color.r, color.g};
        vertex.tangent = {0, 0, color.b, color.a};
        vertex.normal = {0, 0, width};
    }
}

} // namespace

void OutlineEx::Awake() {
    engine::Graphic* graphic = GetGraphic();
    if (graphic == nullptr) return;
    content_shaders::Ensure(SHADER_NAME, content_shaders::OUTLINE_EX_PATH);
    // A material of the graphic's own that already uses this shader is kept, with whatever
    // settings it has.
    if (!graphic->HasOwnMaterial() || graphic->GetMaterial()->ShaderName() != SHADER_NAME)
        graphic->SetMaterial(std::make_shared<engine::Material>(SHADER_NAME));
    if (engine::Canvas* canvas = graphic->GetCanvas()) {
        using Channels = engine::AdditionalCanvasShaderChannels;
        // Added to the channels already on, since other graphics on the same canvas may need
        // those.
        canvas->SetAdditionalShaderChannels(canvas->AdditionalShaderChannels() | Channels::TexCoord1 |
                                            Channels::TexCoord2 | Channels::TexCoord3 | Channels::Normal |
                                            Channels::Tangent);
    }
    graphic->SetVerticesDirty();
}

void OutlineEx::Setwidth(float width) {
    OutlineWidth = width;
    if (engine::Graphic* graphic = GetGraphic()) graphic->SetVerticesDirty();
}

void OutlineEx::ModifyMesh(engine::VertexHelper& helper) {
    std::vector<UIVertex>& stream = SharedOutlineStream();
    helper.GetUIVertexStream(stream);
    // The bound leaves out an incomplete triangle at the end, which GrowTriangle would read past.
    for (size_t i = 0; i + 3 <= stream.size(); i += 3) GrowTriangle(&stream[i], OutlineColor, OutlineWidth);
    helper.Clear();
    helper.AddUIVertexTriangleStream(stream);
    // Emptied for the next OutlineEx; clear keeps the capacity, so later rebuilds can reuse the
    // memory.
    stream.clear();
}

} // namespace skiff::host
