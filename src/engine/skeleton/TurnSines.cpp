// Sines and cosines over arrays: each angle is reduced in degrees to within 45 of a quarter turn, so the
// reduction is exact, then short polynomials give both values and the quarter turn swaps and signs them.
#include "engine/skeleton/TurnSines.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace skiff::engine::skeleton {

namespace {

// Up to here a quarter-turn count times 90 is exact in a float, and so is the angle less it.
constexpr float REDUCIBLE_DEGREES = 1.0e7f;
constexpr uint32_t SIGN = 0x80000000u;
constexpr float DEGREES_TO_RADIANS = std::numbers::pi_v<float> / 180.0f;

} // namespace

void SinesAndCosines(const float* __restrict degrees, float* __restrict sines, float* __restrict cosines,
                     size_t count) {
    // Bit operations rather than branches or selects, so the loop vectorises.
    uint32_t outside = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t reducible = std::fabs(degrees[i]) <= REDUCIBLE_DEGREES ? ~0u : 0u;
        outside |= ~reducible;
        const float angle = std::bit_cast<float>(std::bit_cast<uint32_t>(degrees[i]) & reducible);
        // Rounded to the nearest quarter turn by a truncating conversion, which SSE2 and NEON both
        // have for whole vectors (a rounding instruction is not on every target).
        const float quarters = angle * (1.0f / 90.0f);
        const float half =
            std::bit_cast<float>(std::bit_cast<uint32_t>(0.5f) | (std::bit_cast<uint32_t>(quarters) & SIGN));
        const int32_t quarter = static_cast<int32_t>(quarters + half);
        const float x = (angle - static_cast<float>(quarter) * 90.0f) * DEGREES_TO_RADIANS; // within [-pi/4, pi/4]
        const float x2 = x * x;
        const float sine = x + x * x2 * (-1.6666654611e-1f + x2 * (8.3321608736e-3f + x2 * -1.9515295891e-4f));
        const float cosine =
            1.0f - 0.5f * x2 +
            x2 * x2 * (4.166664568298827e-2f + x2 * (-1.388731625493765e-3f + x2 * 2.443315711809948e-5f));
        const uint32_t q = static_cast<uint32_t>(quarter);
        const uint32_t swap = 0u - (q & 1u); // odd quarter turns trade sine and cosine
        const uint32_t sineBits = std::bit_cast<uint32_t>(sine), cosineBits = std::bit_cast<uint32_t>(cosine);
        sines[i] = std::bit_cast<float>(((sineBits & ~swap) | (cosineBits & swap)) ^ ((q & 2u) << 30));
        cosines[i] = std::bit_cast<float>(((cosineBits & ~swap) | (sineBits & swap)) ^ (((q + 1u) & 2u) << 30));
    }
    if (outside == 0) return;
    for (size_t i = 0; i < count; ++i) {
        if (std::fabs(degrees[i]) <= REDUCIBLE_DEGREES) continue;
        const float radians = degrees[i] * DEGREES_TO_RADIANS;
        sines[i] = std::sin(radians);
        cosines[i] = std::cos(radians);
    }
}

} // namespace skiff::engine::skeleton
