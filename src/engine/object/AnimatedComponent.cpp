// The frame time an animated component moves by.
#include "engine/object/AnimatedComponent.h"

#include "engine/loop/App.h"

namespace skiff::engine {

float AnimatedComponent::FrameTime() const {
    const Clock& clock = GetApp().GetClock();
    return mUpdateMode == AnimatorUpdateMode::UnscaledTime ? clock.UnscaledDeltaTime() : clock.DeltaTime();
}

} // namespace skiff::engine
