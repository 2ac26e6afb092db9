// The frame loop, the one place where the order of a frame is written down.
#include "engine/loop/App.h"

#include <algorithm>
#include <atomic>

namespace skiff::engine {

namespace {
// Runs the steps of a frame in a fixed order, with registered hooks called at set points between
// the world, routine and tween steps. It also keeps the process-wide pointer to the current app.
std::atomic<App*> gCurrentApp{nullptr};
} // namespace

App::App() {
    App* none = nullptr;
    // Succeeds only while no app is registered, so a second app made alongside the first does not
    // displace it.
    gCurrentApp.compare_exchange_strong(none, this);
}

App::~App() {
    App* self = this;
    // Clears the pointer only if it names this app.
    gCurrentApp.compare_exchange_strong(self, nullptr);
}

App* App::Current() { return gCurrentApp.load(); }

void App::Frame() {
    // Set before the tick, because the tick does the waiting for this rate.
    mClock.SetTargetFrameRate(mDevice.TargetFrameRate());
    mClock.Tick();
    RunPhase(FramePhase::Input);
    mWorld.RunStarts();
    mWorld.RunUpdates();
    mRoutines.ResumeFrameWaits();
    mInvokes.RunDue();
    mTweens.Advance(mClock.DeltaTime(), mClock.UnscaledDeltaTime());
    RunPhase(FramePhase::Tweens);
    mWorld.RunLateUpdates();
    RunPhase(FramePhase::UiLayout);
    RunPhase(FramePhase::Render);
    mRoutines.ResumeEndOfFrame();
    mWorld.RunEndOfFrameDestruction();
}

int App::AddPhaseHook(FramePhase phase, std::function<void()> hook) {
    int token = mNextHookToken++;
    mHooks.push_back({token, phase, std::move(hook)});
    return token;
}

void App::RemovePhaseHook(int token) {
    std::erase_if(mHooks, [token](const PhaseHook& hook) { return hook.token == token; });
}

void App::RunPhase(FramePhase phase) {
    // Index loop: a hook may register another.
    for (size_t i = 0; i < mHooks.size(); ++i) {
        if (mHooks[i].phase != phase) continue;
        // Copied because a hook that registers another may reallocate mHooks while it is still
        // running.
        auto hook = mHooks[i].hook;
        hook();
    }
}

} // namespace skiff::engine
