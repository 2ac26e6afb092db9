#pragma once
// Text: a graphic that shows a UTF-8 text laid out by the text generator in its rectangle, one quad per
// character (line feeds included), with the font's glyph atlas as its texture.

#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerationSettings.h"
#include "engine/ui/TextGenerator.h"

#include <memory>
#include <string>

namespace skiff::engine {

class Font;
class FontFace;

class Text : public MaskableGraphic {
    SKIFF_COMPONENT(Text)
public:
    // The colour a new text starts with: a dark grey that reads on light panels.
    static constexpr Color DEFAULT_COLOR{50.0f / 255, 50.0f / 255, 50.0f / 255, 1};

    Text();

    const std::string& GetText() const { return mText; }
    void SetText(std::string text);
    // In pixels of the font (design units), clamped by the font face to its supported range.
    int FontSize() const { return mFontSize; }
    void SetFontSize(int size);
    TextAnchor Alignment() const { return mAlignment; }
    void SetAlignment(TextAnchor anchor);
    float LineSpacing() const { return mLineSpacing; }
    void SetLineSpacing(float spacing);
    HorizontalWrapMode HorizontalOverflow() const { return mHorizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode VerticalOverflow() const { return mVerticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);

    // The font asset the text shows; nullptr for the built-in default font.
    const std::shared_ptr<Font>& GetFont() const { return mFont; }
    void SetFont(std::shared_ptr<Font> font);
    // The face the text is laid out with: the font's, or the built-in default font's when there is no
    // font, it was destroyed or it is not a usable face.
    FontFace& GetFontFace() const;

    // The width the text needs on one line per line feed (its longest line).
    float PreferredWidth();
    // The height the text needs at the rectangle's current width with the current wrapping, every line
    // kept.
    float PreferredHeight();

    // The settings the mesh is built with, for a rectangle of the given local placement.
    TextGenerationSettings GetGenerationSettings(Rect rect) const;
    // The layout of the last rebuild (lines and character placement for carets).
    const TextGenerator& CachedTextGenerator() const { return mGenerator; }

    static std::vector<FieldInfo> Fields();

protected:
    void OnPopulateMesh(VertexHelper& helper) override;
    // Texts are rebuilt whole whenever they change: without a mesh modifier, the generator's quads go
    // straight into the mesh, skipping the vertex helper's copy. (A subclass that builds its own geometry
    // in OnPopulateMesh overrides WritesMeshDirectly to return false.)
    bool WritesMeshDirectly() const override { return true; }
    bool PopulateMeshDirect(Mesh& mesh) override;

private:
    std::string mText;
    int mFontSize = 14;
    TextAnchor mAlignment = TextAnchor::UpperLeft;
    float mLineSpacing = 1;
    HorizontalWrapMode mHorizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode mVerticalOverflow = VerticalWrapMode::Truncate;
    std::shared_ptr<Font> mFont;
    TextGenerator mGenerator;
    TextGenerator mMeasuring; // for preferred sizes, so they do not disturb the cached layout
};

} // namespace skiff::engine
