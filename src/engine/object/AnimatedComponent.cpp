// The frame time an animated component moves by.
#include "engine/object/AnimatedComponent.h"

#include "engine/loop/App.h"

namespace skiff::engine {

float Animated::FrameTimeOf(const Clock& clock) const {
    return mUpdateMode == AnimatorUpdateMode::UnscaledTime ? clock.UnscaledDeltaTime() : clock.DeltaTime();
}

float AnimatedComponent::FrameTime() const { return FrameTimeOf(GetApp().GetClock()); }

} // namespace skiff::engine
