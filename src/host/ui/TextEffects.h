#pragma once
// The text mesh effects: UISpacingText (letter spacing that keeps the line's aligned edge in place),
// UIGradientText (a vertical two-colour gradient over every character) and OutlineEx (grows every glyph
// quad by the outline width and packs what the outline shader needs into the spare vertex channels).

#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/UIVertex.h"

#include <vector>

namespace skiff::host {

class UISpacingText : public engine::BaseMeshEffect {
    SKIFF_COMPONENT(UISpacingText)
public:
    enum class HorizontalAligmentType : int32_t { Left = 0, Center = 1, Right = 2 };

    // The stream-vertex range of one text line, its line-break quad included.
    class Line {
    public:
        Line(int startVertexIndex, int length)
            : _startVertexIndex(startVertexIndex), _endVertexIndex(startVertexIndex + 6 * length - 1),
              _vertexCount(6 * length) {}
        int StartVertexIndex() const { return _startVertexIndex; }
        int EndVertexIndex() const { return _endVertexIndex; }
        int VertexCount() const { return _vertexCount; }

    private:
        int _startVertexIndex;
        int _endVertexIndex;
        int _vertexCount;
    };

    float Spacing = 1;

    void ModifyMesh(engine::VertexHelper& helper) override;
};

class UIGradientText : public engine::BaseMeshEffect {
    SKIFF_COMPONENT(UIGradientText)
public:
    engine::Color32 topColor{255, 255, 255, 255};
    engine::Color32 bottomColor{0, 0, 0, 255};
    std::vector<engine::UIVertex> mVertexList;

    void ModifyMesh(engine::VertexHelper& helper) override;
};

class OutlineEx : public engine::BaseMeshEffect {
    SKIFF_COMPONENT(OutlineEx)
public:
    static constexpr const char* SHADER_NAME = "Custom/OutlineEx"; // sic: a fixed name

    engine::Color OutlineColor{0, 0, 0, 1};
    float OutlineWidth = 1.5f;

    // Sets the width and has the graphic rebuilt.
    void Setwidth(float width);
    void ModifyMesh(engine::VertexHelper& helper) override;

protected:
    void Awake() override;
};

} // namespace skiff::host
