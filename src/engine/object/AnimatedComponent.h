#pragma once
// AnimatedComponent: the base of components that move on their own each frame (frame animations, skeleton
// graphics, particle systems). Its update mode says whether it follows the game's scaled time or real
// time, so an animation can keep playing while the game is paused with a time scale of 0.

#include "engine/object/Component.h"

namespace skiff::engine {

enum class AnimatorUpdateMode { Normal = 0, UnscaledTime = 1 };

class AnimatedComponent : public Component {
public:
    AnimatorUpdateMode UpdateMode() const { return mUpdateMode; }
    void SetUpdateMode(AnimatorUpdateMode mode) { mUpdateMode = mode; }

    // The time this frame moves the animation by, in seconds: the scaled frame time, or the unscaled one
    // in UnscaledTime mode.
    float FrameTime() const;

private:
    AnimatorUpdateMode mUpdateMode = AnimatorUpdateMode::Normal;
};

} // namespace skiff::engine
