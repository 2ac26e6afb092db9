#pragma once
// Animated: what every component that moves on its own each frame has (frame animations, skeleton
// graphics, particle systems): an update mode saying whether it follows the game's scaled time or real
// time, so an animation can keep playing while the game is paused with a time scale of 0.
// AnimatedComponent is the plain component form; graphics mix Animated in beside their graphic base.

#include "engine/object/Component.h"

namespace skiff::engine {

class FrameServices;

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

class Animated {
public:
    virtual ~Animated() = default;
    AnimatorUpdateMode UpdateMode() const { return mUpdateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { mUpdateMode = mode; }

    // The time this frame moves the animation by, in seconds: the scaled frame time, or the unscaled one
    // in UnscaledTime mode.
    float FrameTimeOf(const FrameServices& frame) const;

private:
    AnimatorUpdateMode mUpdateMode = AnimatorUpdateMode::Normal;
};

class AnimatedComponent : public Component, public Animated {
public:
    float FrameTime() const;
};

} // namespace skiff::engine
