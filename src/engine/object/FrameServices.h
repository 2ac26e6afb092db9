#pragma once
// FrameServices: what components ask of the frame loop that runs their world (their step sequences, their
// repeating calls, the length of the frame). The object layer declares it and the loop implements it, so
// objects and components are built without knowing the loop.

#include <functional>
#include <string>
#include <string_view>

namespace skiff::engine {

class Component;
class Routine;

class FrameServices {
public:
    // Runs the routine at once up to its first wait; an invalid (moved-from) routine is ignored. An empty
    // name leaves it anonymous.
    virtual void StartRoutine(Component& owner, Routine&& routine, std::string name) = 0;
    // Stops every routine of the owner started under this name; the others run on.
    virtual void StopRoutine(Component& owner, std::string_view name) = 0;
    virtual void StopAllRoutines(Component& owner) = 0;
    // Calls `call` after `delay` seconds of game time (at once when delay <= 0), then every `period`.
    virtual void InvokeRepeating(Component& owner, std::function<void()> call, float delay, float period) = 0;
    virtual void CancelInvokes(Component& owner) = 0;

    // The length of the current frame in seconds, scaled by the game's time scale or not.
    virtual float DeltaTime() const = 0;
    virtual float UnscaledDeltaTime() const = 0;

protected:
    ~FrameServices() = default;
};

} // namespace skiff::engine
