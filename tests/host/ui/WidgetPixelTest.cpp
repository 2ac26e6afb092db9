// Widgets whose point is the picture, drawn together on one small screen and checked on a few pixels
// each: a progress bar at a quarter in each of the four directions (the fill starts at the bar's start
// edge), and mesh polygons filled and as a ring.
#include "engine/render/RenderFixture.h"
#include "engine/ui/Image.h"
#include "host/ui/UIMeshPolygon.h"
#include "host/ui/UIProgressBar.h"

namespace skiff::host {
namespace {

using engine::Color32;
using engine::Rect;
using engine::Vector2;
using Type = UIProgressBar::ProgressBarType;

class WidgetPixelTest : public engine::RenderFixture {
protected:
    // A blue bar with a red fill; `pixels` is where it is drawn once its own pivot is set.
    UIProgressBar& Bar(Type type, Rect pixels) {
        auto& back = AddGraphic<engine::Image>("Bar", *root, pixels, engine::Color{0, 0, 1, 1});
        AddGraphic<engine::Image>("Fill", back.GetScreenObject(), {0, 0, 1, 1}, engine::Color{1, 0, 0, 1});
        auto& bar = back.GetScreenObject().AddComponent<UIProgressBar>();
        bar.Type = type;
        mBars.push_back({&bar, pixels});
        return bar;
    }

    // After the bars set their pivots: puts each back on its pixels.
    void PlaceBars() {
        for (const auto& [bar, pixels] : mBars) {
            engine::RectTransform& rect = *bar->GetScreenObject().GetRectTransform();
            const Vector2 pivot = rect.Pivot();
            rect.SetAnchoredPosition({pixels.x + pivot.x * pixels.width, pixels.y + pivot.y * pixels.height});
        }
    }

    static bool IsRed(Color32 pixel) { return pixel.r > 200 && pixel.g < 50 && pixel.b < 50; }
    static bool IsBlue(Color32 pixel) { return pixel.b > 200 && pixel.r < 50 && pixel.g < 50; }
    static bool IsBlack(Color32 pixel) { return pixel.r < 30 && pixel.g < 30 && pixel.b < 30; }

    std::vector<std::pair<UIProgressBar*, Rect>> mBars;
};

TEST_F(WidgetPixelTest, ProgressBarsFillFromTheirStartEdgeAndPolygonsDrawTheirShape) {
    struct BarCase {
        Type type;
        Rect pixels;
    };
    const BarCase bars[] = {{Type::LeftToRight, {20, 56, 40, 6}},
                            {Type::RightToLeft, {20, 46, 40, 6}},
                            {Type::TopToBottom, {2, 2, 6, 40}},
                            {Type::BottomToTop, {12, 2, 6, 40}}};
    for (const BarCase& c : bars) Bar(c.type, c.pixels);
    auto& ring = AddGraphic<UIMeshPolygon>("Ring", *root, {30, 6, 30, 30}, engine::Color{0, 1, 0, 1});
    ring.GetScreenObject().GetRectTransform()->SetPivot({0.5f, 0.5f});
    ring.GetScreenObject().GetRectTransform()->SetAnchoredPosition({45, 21});
    ring.fill = false;
    ring.thickness = 5;
    ring.DrawPolygon(48);
    auto& filled = AddGraphic<UIMeshPolygon>("Filled", *root, {0, 0, 10, 10}, engine::Color{1, 1, 1, 1});
    filled.GetScreenObject().GetRectTransform()->SetPivot({0.5f, 0.5f});
    filled.GetScreenObject().GetRectTransform()->SetAnchoredPosition({27, 30});
    filled.DrawPolygon(4, {1, 1, 1, 1, 1}, 45); // a 10 x 10 diamond turned into a square: corners at 45 degrees

    harness.RunFrames(1);
    PlaceBars();
    for (const auto& [bar, pixels] : mBars) bar->SetValue(0.25f);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);

    for (const BarCase& c : bars) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // A point `share` of the way along the bar from its start edge, on its middle line.
        auto along = [&](float share) {
            const Rect& r = c.pixels;
            switch (c.type) {
            case Type::LeftToRight: return Vector2{r.x + share * r.width, r.y + r.height / 2};
            case Type::RightToLeft: return Vector2{r.x + (1 - share) * r.width, r.y + r.height / 2};
            case Type::TopToBottom: return Vector2{r.x + r.width / 2, r.y + (1 - share) * r.height};
            case Type::BottomToTop: break;
            }
            return Vector2{r.x + r.width / 2, r.y + share * r.height};
        };
        for (float share : {0.05f, 0.2f}) {
            const Vector2 at = along(share);
            EXPECT_TRUE(IsRed(frame->GetPixel32(int(at.x), int(at.y)))) << "filled at " << share;
        }
        for (float share : {0.32f, 0.6f, 0.95f}) {
            const Vector2 at = along(share);
            EXPECT_TRUE(IsBlue(frame->GetPixel32(int(at.x), int(at.y)))) << "empty at " << share;
        }
    }

    // The ring: radius 15 round (45, 21), 5 thick; the hole and the outside stay black.
    struct Probe {
        int x, y;
        bool drawn;
    };
    const Probe ringProbes[] = {{45, 21, false}, {51, 21, false}, {45, 29, false}, {57, 21, true},  {33, 21, true},
                                {45, 33, true},  {45, 9, true},   {53, 29, true},  {59, 35, false}, {45, 37, false}};
    for (const Probe& p : ringProbes) {
        const Color32 pixel = frame->GetPixel32(p.x, p.y);
        EXPECT_EQ(pixel.g > 200 && pixel.r < 50, p.drawn) << "ring (" << p.x << ", " << p.y << ")";
        if (!p.drawn) {
            EXPECT_TRUE(IsBlack(pixel)) << "ring (" << p.x << ", " << p.y << ")";
        }
    }
    // The filled square: its corners at distance 5 from (27, 30) along the diagonals, so its sides are
    // about 3.5 from the centre.
    for (const Probe& p :
         {Probe{27, 30, true}, Probe{29, 32, true}, Probe{25, 28, true}, Probe{27, 35, false}, Probe{33, 30, false}}) {
        const Color32 pixel = frame->GetPixel32(p.x, p.y);
        EXPECT_EQ(pixel.r > 200 && pixel.g > 200 && pixel.b > 200, p.drawn) << "square (" << p.x << ", " << p.y << ")";
    }
}

} // namespace
} // namespace skiff::host
