// The hollow mask on a drawn 720 x 1280 design screen: the four material values for holes placed by
// numbers and over a control, the 0.15 s shrink from the whole screen onto the hole, and the picture:
// dark outside the hole, the screen beneath showing through inside it.
#include "host/ui/UIHollowMask.h"

#include "ShaderHost.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/Image.h"

namespace skiff::host {
namespace {

using engine::Color32;

class UIHollowMaskTest : public testing::ShaderHostTest {
protected:
    // A white screen under a black full-screen mask.
    UIHollowMask& Mask() {
        Box("White", {0, 0}, {720, 1280}).AddComponent<engine::Image>().SetColor(engine::Color::White());
        engine::ScreenObject& object = Box("Mask", {0, 0}, {720, 1280});
        object.AddComponent<engine::Image>().SetColor(engine::Color{0, 0, 0, 1});
        auto& mask = object.AddComponent<UIHollowMask>();
        RunFrames(1);
        return mask;
    }

    struct Hole {
        float centerX, centerY, sizeX, sizeY;
    };
    static void ExpectHole(const UIHollowMask& mask, Hole hole) {
        const engine::Material* material = mask.HoleMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_NEAR(material->GetFloat("_centerX"), hole.centerX, 1e-4);
        EXPECT_NEAR(material->GetFloat("_centerY"), hole.centerY, 1e-4);
        EXPECT_NEAR(material->GetFloat("_sizeX"), hole.sizeX, 1e-4);
        EXPECT_NEAR(material->GetFloat("_sizeY"), hole.sizeY, 1e-4);
    }
};

TEST_F(UIHollowMaskTest, TheHoleIsWrittenAsFractionsOfTheScene) {
    UIHollowMask& mask = Mask();
    ASSERT_EQ(mask.HoleMaterial()->ShaderName(), "Custom/MaskHollow");
    EXPECT_FALSE(mask.Enabled()) << "the per-frame step idles until Play";
    struct Case {
        float x, y, w, h;
        int pivot;
        Hole hole;
    };
    const Case cases[] = {
        {0, 0, 200, 100, 0, {0.5f, 0.5f, 100.0f / 720, 50.0f / 1280}},
        // Pivot 1 moves the hole up by half the scene height.
        {0, 0, 200, 100, 1, {0.5f, 1.0f, 100.0f / 720, 50.0f / 1280}},
        {-180, 320, 72, 128, 0, {0.25f, 0.75f, 0.05f, 0.05f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        mask.Set(c.x, c.y, c.w, c.h, c.pivot);
        ExpectHole(mask, c.hole);
    }
    // Over a control: its position in the mask's parent and its size.
    engine::ScreenObject& button = Box("Button", {180, -320}, {144, 64});
    mask.Set(*button.GetRectTransform(), 0);
    ExpectHole(mask, {0.75f, 0.25f, 0.1f, 0.025f});
}

TEST_F(UIHollowMaskTest, PlayShrinksTheHoleFromTheWholeScreenOntoTheTargetIn015Seconds) {
    UIHollowMask& mask = Mask();
    mask.Set(180, -320, 144, 64, 0);
    const Hole target{0.75f, 0.25f, 0.1f, 0.025f};
    const Hole whole{0.5f, 0.5f, 0.5f, 0.5f};
    mask.Play();
    ExpectHole(mask, whole);
    EXPECT_TRUE(mask.Enabled());
    float elapsed = 0;
    for (int frame = 0; frame < 20 && mask.Enabled(); ++frame) {
        RunFrames(1);
        elapsed = std::min(elapsed + App().GetClock().DeltaTime(), UIHollowMask::ANIM_TIME);
        const float share = elapsed / UIHollowMask::ANIM_TIME;
        auto along = [share](float from, float to) { return from + (to - from) * share; };
        ExpectHole(mask, {along(whole.centerX, target.centerX), along(whole.centerY, target.centerY),
                          along(whole.sizeX, target.sizeX), along(whole.sizeY, target.sizeY)});
    }
    EXPECT_FALSE(mask.Enabled());
    EXPECT_FLOAT_EQ(elapsed, UIHollowMask::ANIM_TIME);
    ExpectHole(mask, target);
    // An empty hole does not animate.
    mask.Set(0, 0, 0, 100, 0);
    mask.Play();
    EXPECT_FALSE(mask.Enabled());
}

TEST_F(UIHollowMaskTest, TheScreenIsDarkOutsideTheHoleAndClearInsideIt) {
    UIHollowMask& mask = Mask();
    // Hole centred at design (460, 440) from the bottom-left, 200 x 100: pixels (36..56, 39..49).
    mask.Set(100, -200, 200, 100, 0);
    auto frame = Frame();
    ASSERT_NE(frame, nullptr);
    struct Probe {
        int x, y;
        bool clear;
    };
    const Probe probes[] = {{46, 44, true},  {38, 40, true},  {54, 48, true},   {46, 60, false},
                            {30, 44, false}, {10, 10, false}, {70, 120, false}, {46, 36, false}};
    for (const Probe& probe : probes) {
        const Color32 pixel = frame->GetPixel32(probe.x, probe.y);
        EXPECT_EQ(pixel.r > 200, probe.clear) << "(" << probe.x << ", " << probe.y << ") r " << int(pixel.r);
        EXPECT_EQ(pixel.r < 30, !probe.clear) << "(" << probe.x << ", " << probe.y << ") r " << int(pixel.r);
    }
}

} // namespace
} // namespace skiff::host
