// Block sines and cosines of bone turns against the library's, across every quarter turn, the exact
// quarter and half-way points, far turns and the angles the reduction hands back to the library.
#include "engine/skeleton/TurnSines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace skiff::engine::skeleton {
namespace {

TEST(TurnSinesTest, MatchesTheLibraryInEveryQuarterAndOutsideTheReducibleRange) {
    constexpr float INF = std::numeric_limits<float>::infinity();
    std::vector<float> angles = {0,
                                 -0.0f,
                                 45,
                                 -45,
                                 90,
                                 -90,
                                 135,
                                 180,
                                 -180,
                                 225,
                                 270,
                                 -270,
                                 315,
                                 360,
                                 720.5f,
                                 -1000.25f,
                                 44.999f,
                                 45.001f,
                                 89.99f,
                                 30,
                                 -30,
                                 1e6f,
                                 -9.99e6f,
                                 2e7f,
                                 -3e8f,
                                 1e30f,
                                 INF,
                                 -INF,
                                 std::numeric_limits<float>::quiet_NaN()};
    for (float a = -400; a <= 400; a += 7.3f) angles.push_back(a);
    // Counts from one up to all of them, so both the vector loop and its scalar tail are seen.
    for (size_t count = 1; count <= angles.size();
         count = count == angles.size() ? count + 1 : std::min(count + (count < 12 ? 1 : 9), angles.size())) {
        std::vector<float> sines(count), cosines(count);
        SinesAndCosines(angles.data(), sines.data(), cosines.data(), count);
        for (size_t i = 0; i < count; ++i) {
            const float degree = angles[i];
            // The reference in double: the float library call rounds the angle to radians first, which
            // for far angles is further off than the reduction in degrees.
            const double radians = static_cast<double>(degree) * std::numbers::pi / 180.0;
            if (!std::isfinite(degree)) {
                EXPECT_TRUE(std::isnan(sines[i]) && std::isnan(cosines[i])) << degree;
                continue;
            }
            // Far angles are handed to the library as float radians: the same call is the reference.
            const bool far = std::fabs(degree) > 1e7f;
            const float floatRadians = degree * (std::numbers::pi_v<float> / 180.0f);
            const double tolerance = far ? 1e-6 : 2e-7;
            const double sine = far ? std::sin(floatRadians) : std::sin(radians);
            const double cosine = far ? std::cos(floatRadians) : std::cos(radians);
            EXPECT_NEAR(sines[i], sine, tolerance) << degree;
            EXPECT_NEAR(cosines[i], cosine, tolerance) << degree;
        }
    }
}

} // namespace
} // namespace skiff::engine::skeleton
