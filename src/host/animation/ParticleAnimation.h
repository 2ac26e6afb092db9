#pragma once
// ParticleAnimation: gives the particle effect under its object a fixed lifetime. After `duration` seconds
// it hides the object and tells the scripts, or, with `forceLoop`, restarts the effect; it can also scale
// the effect.

#include "engine/lua/ScriptFunction.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/particles/ParticleSystem.h"

#include <vector>

namespace skiff::host {

class ParticleAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(ParticleAnimation)
public:
    float duration = 1;
    bool isLoop = false;
    bool forceLoop = false;
    engine::lua::ScriptFunction onComplete;
    std::vector<engine::Ref<engine::ParticleSystem>> _particle;
    float mDeltaTime = 0;
    float mScale = 1;

    // Shows the object; its lifetime starts again as the component is enabled.
    void Play();
    // Multiplies the local scale of every particle system by `scale`, unless it is the factor last used.
    void SetScale(float scale);

protected:
    void OnEnable() override { mDeltaTime = 0; }
    void Start() override;
    void Update() override;
    void OnDestroy() override { onComplete.Release(); }
};

// AnimUpdateMode: at start, every animated component on its object and its active children runs on
// unscaled time, so the effect keeps playing while the game's time scale is changed (a pause at 0).
// Components added later are left as they are.
class AnimUpdateMode : public engine::Component {
    SKIFF_COMPONENT(AnimUpdateMode)
protected:
    void Start() override;
};

} // namespace skiff::host
