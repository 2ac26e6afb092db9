// Component state and the routine and invoke helpers that forward to the app's schedulers.
#include "engine/object/Component.h"

#include "engine/base/BlockPool.h"
#include "engine/loop/App.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

namespace skiff::engine {

void* Component::operator new(std::size_t size) { return BlockPool::New(size); }
void Component::operator delete(void* block, std::size_t size) noexcept { BlockPool::Delete(block, size); }

Component::Component() = default;
Component::~Component() {
    // A component freed without the destroy steps (one of a detached tree that never went live) still
    // takes its routines with it. Repeating invokes hold a weak handle and drop themselves.
    if (mRoutineCount > 0 && mObject != nullptr) GetApp().Routines().StopAll(*this);
}

Transform& Component::GetTransform() const { return mObject->GetTransform(); }
World& Component::GetWorld() const { return mObject->GetWorld(); }
App& Component::GetApp() const { return mObject->GetWorld().GetApp(); }

void Component::SetEnabled(bool enabled) {
    if (mEnabled == enabled || mDestroyed) return;
    mEnabled = enabled;
    // Whether a component is enabled decides what the tree's caches hold (an enclosing canvas, say), even
    // on an inactive object where no callback runs.
    if (mObject != nullptr) GetWorld().NoteStructureChange();
    if (mObject == nullptr || !mObject->IsLive() || !mObject->ActiveInHierarchy()) return;
    if (enabled) {
        GetWorld().WakeAndEnable(*this);
    } else if (mEnabledCalled) {
        mEnabledCalled = false;
        GetWorld().SyncSlot(*this);
        OnDisable();
    }
}

void Component::Update() { GetWorld().DropFromPass(*this, World::Pass::Update); }

void Component::LateUpdate() { GetWorld().DropFromPass(*this, World::Pass::LateUpdate); }

bool Component::IsActiveAndEnabled() const {
    return mEnabled && !mDestroyed && mObject->mActiveInHierarchy && mObject->mLive;
}

void Component::StartRoutine(Routine routine, std::string name) {
    GetApp().Routines().Start(*this, std::move(routine), std::move(name));
}

void Component::StopRoutine(std::string_view name) { GetApp().Routines().Stop(*this, name); }

void Component::StopAllRoutines() { GetApp().Routines().StopAll(*this); }

void Component::InvokeRepeating(std::function<void()> call, float delay, float period) {
    GetApp().Invokes().Repeat(*this, std::move(call), delay, period);
}

void Component::CancelInvoke() { GetApp().Invokes().CancelAll(*this); }

} // namespace skiff::engine
