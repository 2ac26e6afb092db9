#pragma once
// App: the frame loop. One frame runs, in this order (behaviours rely on it):
//   1. clock tick;  2. input;  3. starts, then updates in creation order;  4. routines waiting for the next
//   frame, a time, a predicate or a request;  5. repeating invokes;  6. tweens;  7. late updates;
//   8. UI layout and mesh rebuild;  9. render;  10. routines waiting for the end of the frame;
//   11. deferred destruction, then a requested scene load.
// The tweens of step 6 are the app's own; services that plug into steps 2, 8 and 9 register a hook for
// their phase. Its world knows only the object component types by name; GameApp (engine/assembly) is the
// app with every engine component type registered.

#include "engine/device/Device.h"
#include "engine/loop/Clock.h"
#include "engine/loop/EngineContext.h"
#include "engine/loop/InvokeScheduler.h"
#include "engine/loop/LoopFrameServices.h"
#include "engine/loop/RoutineScheduler.h"
#include "engine/object/World.h"
#include "engine/tween/TweenService.h"

#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace skiff::engine {

enum class FramePhase { Input, Tweens, UiLayout, Render };

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The app that the process's class-wide services (the host's static helpers, the debug overlay) talk
    // to: the first app made and not yet destroyed. An engine runs one app per process; tests that make
    // several one after the other get each in turn.
    static App* Current();

    Clock& GetClock() { return mClock; }
    World& GetWorld() { return mWorld; }
    RoutineScheduler& Routines() { return mRoutines; }
    InvokeScheduler& Invokes() { return mInvokes; }
    TweenService& Tweens() { return mTweens; }
    Device& GetDevice() { return mDevice; }

    // A per-app service of another subsystem (the UI system, say), made from this app on first use, so
    // the frame loop does not depend on it. It lives until the app is destroyed, after the world, so
    // components can still reach it from their disable and destroy steps.
    template <typename T>
    T& Extension() {
        for (auto& [type, service] : mExtensions)
            if (type == std::type_index(typeid(T))) return *static_cast<T*>(service.get());
        auto service = std::make_shared<T>(*this);
        T& made = *service;
        mExtensions.emplace_back(std::type_index(typeid(T)), std::move(service));
        return made;
    }

    void Frame();

    // Hooks run in registration order within their phase. Returns a token for RemovePhaseHook.
    int AddPhaseHook(FramePhase phase, std::function<void()> hook);
    void RemovePhaseHook(int token);

    void RequestQuit() { mQuitRequested = true; }
    bool QuitRequested() const { return mQuitRequested; }

private:
    void RunPhase(FramePhase phase);

    struct PhaseHook {
        int token;
        FramePhase phase;
        std::function<void()> hook;
    };

    // First, so that it is destroyed last: the run's class-wide state outlives every object of the run.
    EngineContext mContext;
    Clock mClock;
    RoutineScheduler mRoutines{mClock};
    InvokeScheduler mInvokes{mClock};
    TweenService mTweens;
    Device mDevice;
    std::vector<PhaseHook> mHooks;
    int mNextHookToken = 1;
    bool mQuitRequested = false;
    // After the hooks, so a service can remove its hooks when it goes; before the world, so it outlives it.
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> mExtensions;
    // What the world's components reach of the schedulers and the clock above.
    LoopFrameServices mFrameServices{mRoutines, mInvokes, mClock};
    // Last, so that it is destroyed first: components' destroy steps still reach the schedulers.
    World mWorld{*this, mFrameServices};
};

} // namespace skiff::engine
