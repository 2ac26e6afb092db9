// Eased values of a tween at hand-worked times, one row per ease.
#include "engine/tween/TweenService.h"

#include <gtest/gtest.h>

#include <string>

namespace skiff::engine {
namespace {

struct EaseCase {
    Ease ease;
    const char* name;
    // Fractions of the way at a quarter, half and three quarters of the duration.
    float quarter, half, threeQuarters;
};

// Worked by hand: sine curves from sin/cos of pi/8, pi/4 and 3pi/8; the quadratic and cubic ones exactly.
const EaseCase EASE_CASES[] = {
    {Ease::Linear, "Linear", 0.25f, 0.5f, 0.75f},
    {Ease::InSine, "InSine", 0.0761205f, 0.2928932f, 0.6173166f},
    {Ease::OutSine, "OutSine", 0.3826834f, 0.7071068f, 0.9238795f},
    {Ease::InOutSine, "InOutSine", 0.1464466f, 0.5f, 0.8535534f},
    {Ease::InQuad, "InQuad", 0.0625f, 0.25f, 0.5625f},
    {Ease::OutQuad, "OutQuad", 0.4375f, 0.75f, 0.9375f},
    {Ease::InOutQuad, "InOutQuad", 0.125f, 0.5f, 0.875f},
    {Ease::InCubic, "InCubic", 0.015625f, 0.125f, 0.421875f},
    {Ease::OutCubic, "OutCubic", 0.578125f, 0.875f, 0.984375f},
    {Ease::InOutCubic, "InOutCubic", 0.0625f, 0.5f, 0.9375f},
};

TEST(TweenEase, TweenFollowsEachCurveAndLandsExactlyOnTheEnd) {
    for (const EaseCase& c : EASE_CASES) {
        SCOPED_TRACE(c.name);
        TweenService service;
        float value = 20;
        service.To([&] { return value; }, [&](float v) { value = v; }, 120.0f, 2.0f).SetEase(c.ease);
        service.Advance(0.5f, 0.5f);
        EXPECT_NEAR(value, 20 + 100 * c.quarter, 1e-3f);
        service.Advance(0.5f, 0.5f);
        EXPECT_NEAR(value, 20 + 100 * c.half, 1e-3f);
        service.Advance(0.5f, 0.5f);
        EXPECT_NEAR(value, 20 + 100 * c.threeQuarters, 1e-3f);
        service.Advance(0.5f, 0.5f);
        EXPECT_EQ(value, 120.0f);
    }
}

TEST(TweenEase, EveryCurveStartsAtZeroEndsAtOneAndClampsOutsideInput) {
    for (const EaseCase& c : EASE_CASES) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EaseValue(c.ease, 0.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 1.0f), 1.0f);
        EXPECT_EQ(EaseValue(c.ease, -3.0f), 0.0f);
        EXPECT_EQ(EaseValue(c.ease, 7.0f), 1.0f);
    }
}

TEST(TweenEase, DefaultEaseIsOutQuad) {
    TweenService service;
    float value = 0;
    service.To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
    service.Advance(0.5f, 0.5f);
    EXPECT_NEAR(value, 0.75f, 1e-6f);
}

} // namespace
} // namespace skiff::engine
