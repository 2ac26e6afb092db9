#pragma once
// Component: a piece of behaviour or data on a screen object, with the per-frame hooks the world calls
// (wake-up at add, enable, start before the first update, update, late update, disable, destroy).

#include "engine/object/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <typeinfo>

namespace skiff::engine {

class App;
class Routine;
class ScreenObject;
class Transform;
class World;

// Declares a component type's registered name (the class's own name); every concrete component type
// uses it once. It also gives the frame passes direct entries to the type's own Update and LateUpdate,
// so a pass calls them without going through the object's dispatch table (for a subclass that does not
// declare itself, the entries fall back to ordinary virtual calls).
#define SKIFF_COMPONENT(TypeNameLiteral)                                                                               \
public:                                                                                                                \
    static constexpr std::string_view TYPE_NAME = #TypeNameLiteral;                                                    \
    std::string_view TypeName() const override { return TYPE_NAME; }                                                   \
    ::skiff::engine::Component::PassEntry UpdateEntry() const override {                                               \
        return typeid(*this) == typeid(TypeNameLiteral) ? &TypeNameLiteral::SkiffDirectUpdate                          \
                                                        : ::skiff::engine::Component::UpdateEntry();                   \
    }                                                                                                                  \
    ::skiff::engine::Component::PassEntry LateUpdateEntry() const override {                                           \
        return typeid(*this) == typeid(TypeNameLiteral) ? &TypeNameLiteral::SkiffDirectLateUpdate                      \
                                                        : ::skiff::engine::Component::LateUpdateEntry();               \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    static void SkiffDirectUpdate(::skiff::engine::Component& component) {                                             \
        static_cast<TypeNameLiteral&>(component).TypeNameLiteral::Update();                                            \
    }                                                                                                                  \
    static void SkiffDirectLateUpdate(::skiff::engine::Component& component) {                                         \
        static_cast<TypeNameLiteral&>(component).TypeNameLiteral::LateUpdate();                                        \
    }

class Component : public Object {
public:
    Component();
    ~Component() override;

    virtual std::string_view TypeName() const = 0;

    // How a frame pass calls this component's Update or LateUpdate (read once, when it is registered).
    using PassEntry = void (*)(Component&);
    virtual PassEntry UpdateEntry() const { return &VirtualUpdate; }
    virtual PassEntry LateUpdateEntry() const { return &VirtualLateUpdate; }

    // Components come from the component pool (engine/base/BlockPool.h); the sized delete gets the size of
    // the most derived type through the virtual destructor.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    ScreenObject& GetScreenObject() const { return *mObject; }
    Transform& GetTransform() const;
    World& GetWorld() const;
    App& GetApp() const;

    bool Enabled() const { return mEnabled; }
    void SetEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and not destroyed.
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return mDestroyed; }

    template <typename T>
    T* GetComponent() const;

    // ---- Step sequences and repeating invokes owned by this component ----
    // Starts a routine; it runs at once up to its first wait. An empty name leaves it anonymous.
    void StartRoutine(Routine&& routine, std::string name = {});
    // Stops every routine started under this name; the others run on.
    void StopRoutine(std::string_view name);
    void StopAllRoutines();
    // Calls `call` after `delay` seconds of game time (at once when delay <= 0), then every `period`.
    void InvokeRepeating(std::function<void()> call, float delay, float period);
    void CancelInvoke();

protected:
    // Whether the component sits on an object yet (a factory's component is made before it is added).
    bool IsAttached() const { return mObject != nullptr; }
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // A component that does not override these is dropped from the pass the first time the base runs,
    // so idle components cost the frame nothing. Overrides therefore do not call the base.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    static void VirtualUpdate(Component& component) { component.Update(); }
    static void VirtualLateUpdate(Component& component) { component.LateUpdate(); }

    friend class ScreenObject;
    friend class World;
    friend class RoutineScheduler;

    ScreenObject* mObject = nullptr;
    bool mEnabled = true;
    bool mAwoken = false;
    bool mStarted = false;
    bool mEnabledCalled = false; // OnEnable ran without a matching OnDisable
    bool mDestroyed = false;
    bool mPendingDestroy = false;
    bool mWaitingForStart = false;
    uint32_t mRoutineCount = 0; // running routines owned here, so destruction skips the search when none
    size_t mPassSlots[2] = {SIZE_MAX, SIZE_MAX}; // index in the world's update and late-update passes
};

} // namespace skiff::engine
