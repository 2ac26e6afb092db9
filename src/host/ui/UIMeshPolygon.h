#pragma once
// UIMeshPolygon: a UI graphic that draws a regular or irregular polygon (a radar or stat chart), filled or
// as a ring of a given thickness, from a distance factor for each corner.

#include "engine/ui/Graphic.h"
#include "engine/ui/UIVertex.h"

#include <array>
#include <vector>

namespace skiff::host {

class UIMeshPolygon : public engine::MaskableGraphic {
    SKIFF_COMPONENT(UIMeshPolygon)
public:
    // Fewer corners make no area; more than this many would only cost memory and time.
    static constexpr int MIN_SIDES = 3;
    static constexpr int MAX_SIDES = 4096;

    bool fill = true;
    float thickness = 5;
    int sides = 3;
    float rotation = 0;
    std::vector<float> VerticesDistances = std::vector<float>(3, 0.0f);
    float size = 0;
    std::array<engine::UIVertex, 4> vbo;

    // These store the shape; it is drawn at the graphic's next geometry rebuild.
    void DrawPolygon(int sideCount);
    void DrawPolygon(int sideCount, std::vector<float> distances);
    void DrawPolygon(int sideCount, std::vector<float> distances, float degrees);

    static std::vector<engine::FieldInfo> Fields();

protected:
    void Update() override;
    void OnPopulateMesh(engine::VertexHelper& helper) override;

private:
    // size from the rectangle, thickness clamped to half of it.
    void Measure();
};

} // namespace skiff::host
