// The polygon's quads: one per corner from the previous corner to this one, outer edge to inner edge.
#include "host/ui/UIMeshPolygon.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace skiff::host {

using engine::Vector2;

// Turns a side count, a rotation and one distance factor per corner into a closed run of quads.
// The DrawPolygon overloads only store these values; OnPopulateMesh checks them, measures the
// rectangle again and builds the vertices. The public fields carry the shape from one to the
// other, and OnPopulateMesh corrects the distance list in place.
void UIMeshPolygon::DrawPolygon(int sideCount) {
    sides = sideCount;
    // sides keeps the raw count, but the list is sized from a clamped one: a negative count would
    // turn into a huge size_t, and a very large one would allocate for a shape that OnPopulateMesh
    // refuses.
    VerticesDistances = std::vector<float>(static_cast<size_t>(std::clamp(sideCount, 0, MAX_SIDES)) + 1, 1.0f);
    rotation = 0;
}

void UIMeshPolygon::DrawPolygon(int sideCount, std::vector<float> distances) {
    sides = sideCount;
    VerticesDistances = std::move(distances);
    rotation = 0;
}

void UIMeshPolygon::DrawPolygon(int sideCount, std::vector<float> distances, float degrees) {
    sides = sideCount;
    VerticesDistances = std::move(distances);
    rotation = degrees;
}

void UIMeshPolygon::Measure() {
    const engine::Rect rect = GetPixelAdjustedRect();
    size = std::max(0.0f, std::min(rect.width, rect.height));
    // size is never negative, so the upper bound cannot fall below the lower one, which std::clamp
    // requires. The result replaces the field: at size 60 a thickness of 40 becomes 30, and stays
    // 30 if the rectangle grows later.
    thickness = std::clamp(thickness, 0.0f, size * 0.5f);
}

void UIMeshPolygon::Update() { Measure(); }

void UIMeshPolygon::OnPopulateMesh(engine::VertexHelper& helper) {
    // Cleared before the check, so a refused side count leaves an empty mesh.
    helper.Clear();
    SKIFF_LOG_RETURN_IF(sides < MIN_SIDES || sides > MAX_SIDES, engine::Log::Error,
                        "UIMeshPolygon '" + GetScreenObject().Name() + "' needs " + std::to_string(MIN_SIDES) + " to " +
                            std::to_string(MAX_SIDES) + " sides, not " + std::to_string(sides));
    // The rectangle may have changed since the last frame's measure.
    Measure();
    // One entry more than sides, because the loop visits the first corner again to close the
    // outline: 5 sides need 6 distances. A list of another length is dropped whole and replaced by
    // ones.
    const auto corners = static_cast<size_t>(sides) + 1;
    if (VerticesDistances.size() != corners) {
        VerticesDistances.assign(corners, 1.0f);
    }
    // The closing corner must lie on the first one, so a different last distance from the caller
    // is overwritten.
    VerticesDistances.back() = VerticesDistances.front();

    const engine::RectTransform* rect = RectTransformOf();
    const float pivotX = rect != nullptr ? rect->Pivot().x : 0.5f;
    const engine::Color32 color = VertexColor();
    const float step = 360.0f / static_cast<float>(sides);
    // Both start at the centre, so the quad for i = 0 lies on one line and has no area; 4 sides
    // give 5 quads, 4 of them visible.
    Vector2 previousOuter{};
    Vector2 previousInner{};
    constexpr Vector2 uvs[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i <= sides; ++i) {
        const float radians = (step * static_cast<float>(i) + rotation) * std::numbers::pi_v<float> / 180.0f;
        const float c = std::cos(radians);
        const float s = std::sin(radians);
        const float distance = VerticesDistances[static_cast<size_t>(i)];
        // The radius comes from the horizontal pivot alone. With pivot 0.5, size 100 and distance
        // 1 it is -50, so at angle 0 the corner is at (-50, 0), left of the centre.
        const float outer = -pivotX * size * distance;
        const Vector2 outerPoint{outer * c, outer * s};
        Vector2 innerPoint{};
        if (fill) {
            previousInner = {};
        } else {
            // Adding to a negative radius moves towards the centre: an outer radius of -50 and a
            // thickness of 5 give -45.
            const float inner = thickness - pivotX * size * distance;
            innerPoint = {inner * c, inner * s};
        }
        const Vector2 points[4] = {previousOuter, outerPoint, innerPoint, previousInner};
        for (size_t corner = 0; corner < 4; ++corner) {
            engine::UIVertex vertex;
            vertex.position = {points[corner].x, points[corner].y, 0};
            vertex.color = color;
            vertex.uv0 = uvs[corner];
            vbo[corner] = vertex;
        }
        helper.AddUIVertexQuad(vbo);
        previousOuter = outerPoint;
        previousInner = innerPoint;
    }
}

std::vector<engine::FieldInfo> UIMeshPolygon::Fields() {
    using engine::Field;
    // size and vbo are left out, since Measure and OnPopulateMesh write them anew before use.
    auto fields = MaskableGraphic::Fields();
    fields.push_back(Field("fill", &UIMeshPolygon::fill));
    fields.push_back(Field("thickness", &UIMeshPolygon::thickness));
    fields.push_back(Field("sides", &UIMeshPolygon::sides));
    fields.push_back(Field("rotation", &UIMeshPolygon::rotation));
    fields.push_back(Field("VerticesDistances", &UIMeshPolygon::VerticesDistances));
    return fields;
}

} // namespace skiff::host
