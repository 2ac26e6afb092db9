// The polygon's quads for filled and ring shapes, the distance array's repair, the thickness clamp and
// refused side counts.
#include "host/ui/UIMeshPolygon.h"

#include "WidgetScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace skiff::host {
namespace {

using engine::Vector2;

// Corner i of a 100-unit shape with its pivot at the centre, at radius factor `factor` of the half size.
Vector2 Corner(int i, int sides, float radius) {
    const float radians = 360.0f / float(sides) * float(i) * std::numbers::pi_v<float> / 180.0f;
    return {-radius * std::cos(radians), -radius * std::sin(radians)};
}

void ExpectQuads(const engine::Mesh& mesh, int sides, const std::vector<float>& outer,
                 const std::vector<float>& inner) {
    ASSERT_EQ(mesh.vertices.size(), size_t(4 * (sides + 1)));
    Vector2 previousOuter{}, previousInner{};
    for (int i = 0; i <= sides; ++i) {
        const Vector2 o = Corner(i, sides, outer[size_t(i)]);
        const Vector2 n = inner.empty() ? Vector2{} : Corner(i, sides, inner[size_t(i)]);
        const Vector2 expected[4] = {previousOuter, o, n, inner.empty() ? Vector2{} : previousInner};
        for (int corner = 0; corner < 4; ++corner) {
            const engine::Vector3 p = mesh.vertices[size_t(4 * i + corner)];
            EXPECT_NEAR(p.x, expected[corner].x, 1e-3f) << "quad " << i << " corner " << corner;
            EXPECT_NEAR(p.y, expected[corner].y, 1e-3f) << "quad " << i << " corner " << corner;
        }
        previousOuter = o;
        previousInner = n;
    }
}

struct PolygonCase {
    const char* name;
    int sides;
    bool fill;
    float thickness;
    std::vector<float> distances; // as given; wrong lengths are replaced by full distances
    std::vector<float> outer;     // expected radius of each corner
    std::vector<float> inner;     // empty: filled to the centre
};

TEST(UIMeshPolygonTest, QuadsRunFromEachCornerToTheNextAndCloseOnTheFirst) {
    const PolygonCase cases[] = {
        {"filled triangle", 3, true, 5, {}, {50, 50, 50, 50}, {}},
        {"ring triangle", 3, false, 10, {1, 1, 1, 1}, {50, 50, 50, 50}, {40, 40, 40, 40}},
        {"star", 5, true, 5, {1, 0.5f, 1, 0.5f, 1, 0.2f}, {50, 25, 50, 25, 50, 50}, {}},
        // A ring thicker than half the size is clamped and comes out filled.
        {"thick ring", 4, false, 80, {0, 0, 0, 0, 0, 0, 0}, {50, 50, 50, 50, 50}, {0, 0, 0, 0, 0}},
    };
    for (const PolygonCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::WidgetScene scene;
        engine::ScreenObject& object = scene.Box("Chart", nullptr, {0, 0}, {100, 120});
        auto& polygon = object.AddComponent<UIMeshPolygon>();
        polygon.fill = c.fill;
        polygon.thickness = c.thickness;
        if (c.distances.empty())
            polygon.DrawPolygon(c.sides);
        else
            polygon.DrawPolygon(c.sides, c.distances);
        scene.harness.RunFrames(1);
        polygon.Rebuild();
        EXPECT_FLOAT_EQ(polygon.size, 100);
        EXPECT_LE(polygon.thickness, 50);
        ASSERT_EQ(polygon.VerticesDistances.size(), size_t(c.sides + 1));
        EXPECT_EQ(polygon.VerticesDistances.back(), polygon.VerticesDistances.front());
        ExpectQuads(polygon.GetMesh(), c.sides, c.outer, c.inner);
    }
}

TEST(UIMeshPolygonTest, TooFewOrTooManySidesDrawNothingAndSaySo) {
    for (int sides : {2, 0, -5, UIMeshPolygon::MAX_SIDES + 1}) {
        SCOPED_TRACE(sides);
        testing::WidgetScene scene;
        auto& polygon = scene.Box("Chart", nullptr, {0, 0}, {100, 100}).AddComponent<UIMeshPolygon>();
        polygon.DrawPolygon(sides);
        scene.harness.RunFrames(1);
        polygon.Rebuild();
        EXPECT_TRUE(polygon.GetMesh().vertices.empty());
        EXPECT_TRUE(scene.log.Contains("needs 3 to 4096 sides"));
    }
}

} // namespace
} // namespace skiff::host
