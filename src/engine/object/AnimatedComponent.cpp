// The frame time an animated component moves by.
#include "engine/object/AnimatedComponent.h"

#include "engine/object/FrameServices.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

namespace skiff::engine {

float Animated::FrameTimeOf(const FrameServices& frame) const {
    return mUpdateMode == AnimatorUpdateMode::UnscaledTime ? frame.UnscaledDeltaTime() : frame.DeltaTime();
}

float AnimatedComponent::FrameTime() const { return FrameTimeOf(GetWorld().Services()); }

} // namespace skiff::engine
