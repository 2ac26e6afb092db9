#pragma once
// Easing curves of the tween service: each maps the linear progress of a tween (0 to 1) to the fraction of
// the way from the start value to the end value.

namespace skiff::engine {

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
};

// The ease of a tween that sets none. Out-quad, the usual default of tweening libraries: it starts fast
// and settles gently, which is what a "move there" without further thought should look like (pagers
// snapping to a page rely on it).
constexpr Ease DEFAULT_EASE = Ease::OutQuad;

// The eased fraction for a linear progress t. Every curve gives exactly 0 at t = 0 and exactly 1 at
// t = 1, and stays within [0, 1]; t outside [0, 1] is clamped first.
float EaseValue(Ease ease, float t);

} // namespace skiff::engine
