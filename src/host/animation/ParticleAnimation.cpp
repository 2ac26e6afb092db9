// The lifetime of a particle effect, and the switch of animated components to unscaled time.
#include "host/animation/ParticleAnimation.h"

#include "engine/object/Transform.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Times a particle effect, then hides or restarts it. Start gathers the particle systems under the
// object, inactive ones included, and both SetScale and the forced restart work from that list.
// Update adds up frame time until the duration is reached; isLoop takes precedence over forceLoop,
// and the object is hidden and the callback run only when neither is set. AnimUpdateMode is
// separate and acts once, at its start.
void ParticleAnimation::Start() {
    _particle.clear();
    for (engine::ParticleSystem* system : GetScreenObject().GetComponentsInChildren<engine::ParticleSystem>(true))
        _particle.emplace_back(system);
}

void ParticleAnimation::Update() {
    if (isLoop) {
        SetEnabled(false);
        return;
    }
    mDeltaTime += FrameTime();
    if (mDeltaTime < duration) return;
    if (forceLoop) {
        // Any overshoot is dropped: with a duration of 1 reached at 1.02, the next round counts
        // from 0.
        mDeltaTime = 0;
        if (!_particle.empty()) {
            if (engine::ParticleSystem* first = _particle.front().Get()) {
                for (engine::ParticleSystem* system :
                     first->GetScreenObject().GetComponentsInChildren<engine::ParticleSystem>(true))
                    system->Restart();
            }
        }
        return;
    }
    engine::ScreenObject& object = GetScreenObject();
    // Hidden before the callback runs, so a callback that calls Play leaves the object shown.
    object.SetActive(false);
    if (onComplete) ReportScriptCall(onComplete.Call(&object), *this, "onComplete");
}

void ParticleAnimation::Play() { GetScreenObject().SetActive(true); }

void ParticleAnimation::SetScale(float scale) {
    if (_particle.empty() || scale == mScale) return;
    for (const auto& reference : _particle) {
        engine::ParticleSystem* system = reference.Get();
        if (system == nullptr) continue;
        engine::Transform& transform = system->GetTransform();
        engine::Vector3 local = transform.LocalScale();
        transform.SetLocalScale({local.x * scale, local.y * scale, local.z * scale});
    }
    mScale = scale;
}

void AnimUpdateMode::Start() {
    // Asks for every component and keeps those that are also Animated. Passing false leaves
    // inactive children out.
    for (engine::Component* component : GetScreenObject().GetComponentsInChildren<engine::Component>(false))
        if (auto* animated = dynamic_cast<engine::Animated*>(component))
            animated->SetUpdateMode(engine::AnimatorUpdateMode::UnscaledTime);
}

} // namespace skiff::host
