// Component state and the routine and invoke helpers that forward to the world's frame services.
#include "engine/object/Component.h"

#include "engine/base/BlockPool.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

namespace skiff::engine {

void* Component::operator new(std::size_t size) { return BlockPool::New(size); }
void Component::operator delete(void* block, std::size_t size) noexcept { BlockPool::Delete(block, size); }

Component::Component() = default;
Component::~Component() {
    // A component freed without the destroy steps (one of a detached tree that never went live) still
    // takes its routines with it. Repeating invokes hold a weak handle and drop themselves.
    if (mRoutineCount > 0 && mObject != nullptr) GetWorld().Services().StopAllRoutines(*this);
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

void Component::StartRoutine(Routine&& routine, std::string name) {
    GetWorld().Services().StartRoutine(*this, std::move(routine), std::move(name));
}

void Component::StopRoutine(std::string_view name) { GetWorld().Services().StopRoutine(*this, name); }

void Component::StopAllRoutines() { GetWorld().Services().StopAllRoutines(*this); }

void Component::InvokeRepeating(std::function<void()> call, float delay, float period) {
    GetWorld().Services().InvokeRepeating(*this, std::move(call), delay, period);
}

void Component::CancelInvoke() { GetWorld().Services().CancelInvokes(*this); }

} // namespace skiff::engine
