// The tween list of one application: creation, the per-frame step, and kills by target.
#include "engine/tween/TweenService.h"

#include "engine/io/Log.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <string>

namespace skiff::engine {

namespace {

void LogCallbackFailure(const std::exception& error) {
    Log::Error(std::string("tween callback failed, tween killed: ") + error.what());
}

} // namespace

TweenService::~TweenService() = default;

void TweenService::ThrowMissing(const char* what) {
    throw std::invalid_argument(std::string("a tween needs a ") + what);
}

Tween TweenService::Add(StatePointer state, float duration) {
    state->duration = duration > 0.0f ? duration : 0.0f;
    Tween handle{std::weak_ptr<detail::TweenState>(state)};
    (mAdvancing ? mStarting : mTweens).push_back(std::move(state));
    return handle;
}

void TweenService::Advance(float deltaTime, float unscaledDeltaTime) {
    if (mAdvancing) return;
    mAdvancing = true;
    Sweep();
    // Only adds can happen during the walk, and they go to mStarting, so mTweens keeps its size; each
    // state is held by a local copy so that nothing a callback does can free it under our feet.
    for (size_t i = 0; i < mTweens.size(); ++i) {
        StatePointer state = mTweens[i];
        try {
            state->Advance(state->updateTime == UpdateTime::Unscaled ? unscaledDeltaTime : deltaTime);
        } catch (const std::exception& error) {
            state->dead = true;
            LogCallbackFailure(error);
        }
    }
    mAdvancing = false;
    for (StatePointer& state : mStarting) mTweens.push_back(std::move(state));
    mStarting.clear();
    Sweep();
}

void TweenService::KillGuarded(detail::TweenState& state, Complete complete) {
    if (complete == Complete::No) {
        state.dead = true;
        return;
    }
    try {
        state.Finish();
    } catch (const std::exception& error) {
        state.dead = true;
        LogCallbackFailure(error);
    }
}

size_t TweenService::KillTweensOf(const Object& target, Complete complete) {
    // Snapshot first: a completion callback may add tweens (even to the same target); those live on.
    std::vector<StatePointer> matching;
    for (const auto* list : {&mTweens, &mStarting}) {
        for (const StatePointer& state : *list) {
            if (!state->dead && state->hasTarget && state->target.Get() == &target) matching.push_back(state);
        }
    }
    size_t killed = 0;
    for (const StatePointer& state : matching) {
        if (state->dead) continue;
        KillGuarded(*state, complete);
        ++killed;
    }
    if (!mAdvancing) Sweep();
    return killed;
}

void TweenService::KillAll(Complete complete) {
    std::vector<StatePointer> all(mTweens);
    all.insert(all.end(), mStarting.begin(), mStarting.end());
    for (const StatePointer& state : all) KillGuarded(*state, complete);
    if (!mAdvancing) Sweep();
}

bool TweenService::IsTweening(const Object& target) const {
    for (const auto* list : {&mTweens, &mStarting}) {
        for (const StatePointer& state : *list) {
            if (!state->dead && state->hasTarget && state->target.Get() == &target) return true;
        }
    }
    return false;
}

size_t TweenService::ActiveCount() const {
    auto live = [](const StatePointer& state) { return !state->dead; };
    return static_cast<size_t>(std::count_if(mTweens.begin(), mTweens.end(), live) +
                               std::count_if(mStarting.begin(), mStarting.end(), live));
}

void TweenService::Sweep() {
    std::erase_if(mTweens, [](const StatePointer& state) { return state->dead; });
}

} // namespace skiff::engine
