// The debug overlay on screen: its lines drawn as red labels from the top-left corner, engine exceptions
// echoed as "Excep:", and DrawBounds's four red lines.
#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/render/RenderService.h"
#include "host/ui/UIDebug.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace skiff::host {
namespace {

constexpr int WIDTH = 200;
constexpr int HEIGHT = 100;

class UIDebugDrawing : public ::testing::Test {
protected:
    UIDebugDrawing() { harness.GetApp().GetDevice().SetScreenSize(WIDTH, HEIGHT); }
    void SetUp() override { ASSERT_TRUE(renderer.StartHeadless()); }

    std::shared_ptr<engine::Texture> Frame() {
        harness.RunFrames(1);
        return renderer.CaptureFrame();
    }

    // Rows (counted from the top) that hold at least one reddish pixel.
    static std::vector<int> RedRowsFromTop(const engine::Texture& frame) {
        std::vector<int> rows;
        for (int y = 0; y < frame.Height(); ++y) {
            for (int x = 0; x < frame.Width(); ++x) {
                engine::Color32 pixel = frame.GetPixel32(x, y);
                if (pixel.r > 100 && pixel.g < 40 && pixel.b < 40) {
                    rows.push_back(frame.Height() - 1 - y);
                    break;
                }
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    testing::Harness harness;
    engine::RenderService& renderer = engine::RenderService::Of(harness.GetApp());
};

TEST_F(UIDebugDrawing, LinesAreRedLabelsTwentyPixelsApartFromTheTopLeft) {
    UIDebug::Log("first");
    harness.RunFrames(1);
    auto one = Frame();
    ASSERT_NE(one, nullptr);
    auto rows = RedRowsFromTop(*one);
    ASSERT_FALSE(rows.empty());
    // Size 18 text in the label at y = 5: its glyphs sit within the first line's 20 pixels.
    EXPECT_GE(rows.front(), 5);
    EXPECT_LT(rows.back(), 28);

    UIDebug::Log("second");
    auto two = Frame();
    rows = RedRowsFromTop(*two);
    EXPECT_GE(rows.back(), 28);
    EXPECT_LT(rows.back(), 48);
    // Nothing left of x = 5.
    for (int y = 0; y < HEIGHT; ++y) EXPECT_LT(two->GetPixel32(3, y).r, 60) << y;
}

TEST_F(UIDebugDrawing, EngineExceptionsAreEchoedAsExcep) {
    UIDebug::CreateInstance();
    harness.RunFrames(1);
    engine::Log::Exception("routine 'load' on 'Boot' failed: boom");
    engine::Log::Error("plain error");
    ASSERT_GE(UIDebug::Lines().size(), 2u);
    EXPECT_EQ(UIDebug::Lines()[UIDebug::Lines().size() - 2], "Excep:routine 'load' on 'Boot' failed: boom");
    EXPECT_EQ(UIDebug::Lines().back(), "Err:plain error");
}

TEST_F(UIDebugDrawing, DrawBoundsDrawsTheBoxsFourEdgesInRedForOneFrame) {
    // Without a camera, world units are screen pixels; .5 puts the lines on pixel centres.
    engine::Bounds bounds{{100.5f, 50.5f, 3}, {40, 20, 7}};
    auto lines = UIDebug::BoundsLines(bounds);
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].z, 3);
    UIDebug::DrawBounds(bounds);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    auto red = [&](int x, int y) {
        engine::Color32 pixel = frame->GetPixel32(x, y);
        return pixel.r > 200 && pixel.g < 40 && pixel.b < 40;
    };
    EXPECT_TRUE(red(100, 30));  // bottom edge
    EXPECT_TRUE(red(100, 70));  // top edge
    EXPECT_TRUE(red(60, 50));   // left edge
    EXPECT_TRUE(red(140, 50));  // right edge
    EXPECT_FALSE(red(100, 50)); // inside
    EXPECT_FALSE(red(20, 50));  // outside
    // Debug lines last one frame.
    auto next = Frame();
    EXPECT_LT(next->GetPixel32(100, 30).r, 40);
}

} // namespace
} // namespace skiff::host
