// Text labels: settings, mesh from the text generator, preferred sizes.
#include "engine/ui/Text.h"
#include "engine/ui/QuadMesh.h"

#include "engine/assets/Font.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/FontFaceCache.h"
#include "engine/ui/VertexHelper.h"

namespace skiff::engine {

// Holds a label's settings and turns them into quads through a text generator. Setters ignore
// equal values and otherwise only mark the graphic dirty, so several changes can share one later
// rebuild. Both mesh paths, OnPopulateMesh and PopulateMeshDirect, lay out through mGenerator with
// the same settings, while the preferred sizes run on a second generator.
Text::Text() : MaskableGraphic(DEFAULT_COLOR) {}

void Text::SetText(std::string text) {
    if (mText == text) return;
    mText = std::move(text);
    SetVerticesDirty();
}

void Text::SetFontSize(int size) {
    if (mFontSize == size) return;
    mFontSize = size;
    SetVerticesDirty();
}

void Text::SetAlignment(TextAnchor anchor) {
    if (mAlignment == anchor) return;
    mAlignment = anchor;
    SetVerticesDirty();
}

void Text::SetLineSpacing(float spacing) {
    if (mLineSpacing == spacing) return;
    mLineSpacing = spacing;
    SetVerticesDirty();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    if (mHorizontalOverflow == mode) return;
    mHorizontalOverflow = mode;
    SetVerticesDirty();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    if (mVerticalOverflow == mode) return;
    mVerticalOverflow = mode;
    SetVerticesDirty();
}

FontFace& Text::GetFontFace() const {
    FontFace* face = FontFaceCache::FaceFor(mFont);
    return face != nullptr ? *face : FontFace::Default();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    if (mFont == font) return;
    mFont = std::move(font);
    // A new font brings another glyph atlas, and so another texture, which rebuilding the vertices
    // alone would not pick up.
    SetAllDirty();
}

TextGenerationSettings Text::GetGenerationSettings(Rect rect) const {
    TextGenerationSettings settings;
    settings.font = &GetFontFace();
    settings.fontSize = mFontSize;
    settings.lineSpacing = mLineSpacing;
    settings.textAnchor = mAlignment;
    settings.horizontalOverflow = mHorizontalOverflow;
    settings.verticalOverflow = mVerticalOverflow;
    settings.rect = rect;
    settings.color = VertexColor();
    return settings;
}

// An empty rectangle is enough, since the width is measured without wrapping.
float Text::PreferredWidth() { return mMeasuring.GetPreferredWidth(mText, GetGenerationSettings({})); }

float Text::PreferredHeight() {
    // Height depends on where lines wrap, so this one needs the real rectangle.
    return mMeasuring.GetPreferredHeight(mText, GetGenerationSettings(GetPixelAdjustedRect()));
}

void Text::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    mGenerator.Populate(mText, GetGenerationSettings(GetPixelAdjustedRect()));
    mGenerator.AddQuadsTo(helper);
}

bool Text::PopulateMeshDirect(Mesh& mesh) {
    mGenerator.Populate(mText, GetGenerationSettings(GetPixelAdjustedRect()));
    const std::vector<UIVertex>& quads = mGenerator.Verts();
    // Rounds down to whole quads of four vertices: 10 would give 8.
    const size_t count = quads.size() / 4 * 4;
    // Must come before the data() calls below, as resizing can move the arrays and leave the
    // pointers dangling.
    ResizeQuadMesh(mesh, count / 4);
    Vector3* positions = mesh.vertices.data();
    Color32* colors = mesh.colors.data();
    Vector2* uv0 = mesh.uv0.data();
    // Only position, colour and the first texture coordinates are copied from the generator's
    // vertices.
    for (size_t i = 0; i < count; ++i) {
        positions[i] = quads[i].position;
        colors[i] = quads[i].color;
        uv0[i] = quads[i].uv0;
    }
    return true;
}

std::vector<FieldInfo> Text::Fields() {
    auto fields = MaskableGraphic::Fields();
    fields.push_back(Field("text", &Text::mText));
    fields.push_back(AssetField("font", &Text::mFont));
    fields.push_back(Field("fontSize", &Text::mFontSize));
    fields.push_back(Field("alignment", &Text::mAlignment));
    fields.push_back(Field("lineSpacing", &Text::mLineSpacing));
    fields.push_back(Field("horizontalOverflow", &Text::mHorizontalOverflow));
    fields.push_back(Field("verticalOverflow", &Text::mVerticalOverflow));
    return fields;
}

} // namespace skiff::engine
