// The easing curves: the classic sine, quadratic and cubic families.
#include "engine/tween/Ease.h"

#include <cmath>

namespace skiff::engine {

namespace {
constexpr float PI = 3.14159265358979323846f;
}

float EaseValue(Ease ease, float t) {
    // NaN fails both comparisons; treat it as the start rather than let it reach a setter.
    if (!(t > 0.0f)) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InSine: return 1.0f - std::cos(t * PI / 2.0f);
    case Ease::OutSine: return std::sin(t * PI / 2.0f);
    case Ease::InOutSine: return -(std::cos(PI * t) - 1.0f) / 2.0f;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::InOutQuad: return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: return 1.0f - std::pow(1.0f - t, 3.0f);
    case Ease::InOutCubic: return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    }
    return t;
}

} // namespace skiff::engine
