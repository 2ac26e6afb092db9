// Script names of the engine's services: Time (the frame clock), SkiffApp (the screen's size, ending a
// run), StoredSettings (the persistent key/value store, as a static class), Tween (a handle to one running
// tween), Tweens (tweens of positions, angles, scales, colours, fades and plain values, each tied to its
// object) and Ease (the curves, as numbers).
#include "engine/device/Device.h"
#include "engine/io/Log.h"
#include "engine/io/StoredSettings.h"
#include "engine/loop/App.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/RectTransform.h"
#include "engine/tween/Tween.h"
#include "engine/ui/Graphic.h"
#include "host/core/GameConst.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <optional>
#include <string>

namespace skiff::host::bindings {

namespace {

using engine::Color;
using engine::Ref;
using engine::Transform;
using engine::Tween;
using engine::Vector2;
using engine::Vector3;

// Empty types that serve only as the template argument of Binder::Class, which needs a distinct
// type for each script class. Their members are all static or constants, so no instance is made
// here.
struct TimeClass {};
struct StoredSettingsClass {};
struct TweensClass {};
struct EaseClass {};
struct SkiffAppClass {};

// The pointer is fetched anew on each call and not kept, so the bindings can be registered before
// the settings are open. Until then each StoredSettings function throws this error when it is
// called.
engine::StoredSettings& Settings() {
    engine::StoredSettings* settings = GameConst::Settings();
    if (settings == nullptr)
        throw std::runtime_error("StoredSettings: the application's stored settings are not open yet");
    return *settings;
}

// Takes the service from the app the target belongs to. Tweens.Value, Kill and IsTweening have
// CurrentApp() to go by instead.
engine::TweenService& TweensOf(const engine::Component& target) { return target.GetApp().Tweens(); }

// A tween of one property of `target` read and written through getter and setter, linear unless the
// script sets an ease; it ends with the target.
template <typename V, typename T, typename Get, typename Set>
Tween PropertyTween(T& target, V end, float seconds, Get get, Set set) {
    // The two lambdas outlive this call and may outlive the target, so they capture a Ref by value
    // and test it before each use. Capturing the T& itself would leave them with a dangling
    // reference once the target is gone.
    Ref<T> handle(&target);
    // V is deduced from end, so it decides the tweened type: Vector3 for Move, float for Fade. The
    // template keyword is needed because the type of TweensOf(target) depends on T; without it the
    // compiler would read the < after To as less-than. SetTarget then ties the tween to the target
    // as an Object, the type that Tweens.Kill and IsTweening take.
    return TweensOf(target)
        .template To<V>([handle, get] { return handle ? get(*handle.Get()) : V{}; },
                        [handle, set](V value) {
                            // Once the target is gone a step writes nothing, and the getter above
                            // gives a value-initialised V.
                            if (handle) set(*handle.Get(), value);
                        },
                        end, seconds)
        .SetTarget(Ref<engine::Object>(&target));
}

void BindTime(engine::lua::Binder& binder) {
    // Asks for the current app's clock on each read, so nothing is bound to the app that exists at
    // registration. The return type must be spelled out: a lambda's deduced type drops the
    // reference, and setting timeScale would then change a copy of the clock.
    auto clock = []() -> engine::Clock& { return CurrentApp().GetClock(); };
    binder.Class<TimeClass>("Time")
        .StaticReadOnly("time", [clock] { return clock().Time(); })
        .StaticReadOnly("deltaTime", [clock] { return clock().DeltaTime(); })
        .StaticReadOnly("unscaledTime", [clock] { return clock().UnscaledTime(); })
        .StaticReadOnly("unscaledDeltaTime", [clock] { return clock().UnscaledDeltaTime(); })
        .StaticReadOnly("realtimeSinceStartup", [clock] { return clock().RealtimeSinceStartup(); })
        .StaticReadOnly("frameCount", [clock] { return static_cast<double>(clock().FrameCount()); })
        .StaticProperty(
            "timeScale", [clock] { return clock().TimeScale(); },
            [clock](double scale) { clock().SetTimeScale(scale); });
}

// The running application as the demo and tools see it: the screen's size in pixels, and a way for a
// script to end a run that has no frame limit (the run stops after the current frame).
void BindSkiffApp(engine::lua::Binder& binder) {
    // Both sizes are asked of the device on each read, so a script that stores them keeps the old
    // numbers if the size changes.
    binder.Class<SkiffAppClass>("SkiffApp")
        .StaticReadOnly("screenWidth", [] { return CurrentApp().GetDevice().ScreenWidth(); })
        .StaticReadOnly("screenHeight", [] { return CurrentApp().GetDevice().ScreenHeight(); })
        .Static("Quit", [] { CurrentApp().RequestQuit(); });
}

// Each function reaches the store through Settings() and so throws while it isn't open. The
// setting and deleting functions hand the store's own result back to the script.
void BindStoredSettings(engine::lua::Binder& binder) {
    binder.Class<StoredSettingsClass>("StoredSettings")
        .Static("HasKey", [](const std::string& key) { return Settings().HasKey(key); })
        .Static("GetInt",
                [](const std::string& key, std::optional<double> fallback) {
                    // The stored integer goes back as a double, which holds whole numbers exactly
                    // only up to 2^53.
                    return static_cast<double>(Settings().GetInt(key, static_cast<int64_t>(fallback.value_or(0))));
                })
        .Static("GetFloat",
                [](const std::string& key, std::optional<double> fallback) {
                    return Settings().GetFloat(key, fallback.value_or(0));
                })
        .Static("GetString",
                [](const std::string& key, std::optional<std::string> fallback) {
                    return Settings().GetString(key, fallback.value_or(""));
                })
        .Static("SetInt",
                [](const std::string& key, double value) {
                    // A script number is a double and may be NaN or lie outside int64_t, where a
                    // plain static_cast is undefined behaviour, so the conversion goes through
                    // SaturatingCast.
                    return Settings().SetInt(key, engine::lua::SaturatingCast<int64_t>(value));
                })
        .Static("SetFloat", [](const std::string& key, double value) { return Settings().SetFloat(key, value); })
        .Static("SetString",
                [](const std::string& key, const std::string& value) { return Settings().SetString(key, value); })
        .Static("DeleteKey", [](const std::string& key) { return Settings().DeleteKey(key); })
        .Static("DeleteAll", [] { return Settings().DeleteAll(); });
}

// The methods take the handle by value, and the setting ones return a Tween, so a script can chain
// them: Tweens.Move(...):SetDelay(1):SetLoops(2). Kill returns nothing and ends such a chain.
void BindTweenHandle(engine::lua::Binder& binder) {
    binder.Class<Tween>("Tween")
        .ReadOnly("isActive", &Tween::IsActive)
        .ReadOnly("isPlaying", &Tween::IsPlaying)
        .Method("SetEase",
                [](Tween self, int ease) {
                    // Tested before the cast, so that only a number within the enum's range
                    // becomes an engine::Ease. The test relies on Linear being the lowest value
                    // and InOutCubic the highest. A curve added beyond InOutCubic needs this bound
                    // moved as well as a constant in the Ease class below, or SetEase will refuse
                    // it.
                    if (ease < static_cast<int>(engine::Ease::Linear) ||
                        ease > static_cast<int>(engine::Ease::InOutCubic))
                        throw std::invalid_argument("Tween.SetEase: " + std::to_string(ease) +
                                                    " is not one of the Ease values");
                    return self.SetEase(static_cast<engine::Ease>(ease));
                })
        .Method("SetDelay", [](Tween self, float seconds) { return self.SetDelay(seconds); })
        // count: cycles in all, negative for endless; yoyo: back and forth instead of restarting.
        .Method("SetLoops",
                [](Tween self, int count, std::optional<bool> yoyo) {
                    // An omitted yoyo means Restart. The count is passed on unchecked, since
                    // negative values have a meaning.
                    return self.SetLoops(count,
                                         yoyo.value_or(false) ? engine::LoopType::Yoyo : engine::LoopType::Restart);
                })
        .Method("SetRelative", [](Tween self) { return self.SetRelative(); })
        .Method("From", [](Tween self) { return self.From(); })
        .Method("SetUnscaled",
                [](Tween self, bool unscaled) {
                    // The flag is required and works both ways: false puts the tween back on
                    // scaled time, which Time.timeScale affects.
                    return self.SetUpdate(unscaled ? engine::UpdateTime::Unscaled : engine::UpdateTime::Scaled);
                })
        // A script error in the callback is logged and ends that tween only.
        .Method("OnComplete",
                [](Tween self, engine::lua::ScriptFunction callback) {
                    // The function is captured by value, so it is still there when the tween
                    // completes, long after this call. A failed script call comes back as a result
                    // and not as an exception; ThrowIfFailed turns it into one, and without that
                    // the error would pass unnoticed.
                    return self.OnComplete([callback] { callback.Call().ThrowIfFailed(); });
                })
        .Method("Pause", &Tween::Pause)
        .Method("Play", &Tween::Play)
        .Method("Kill", [](Tween self, std::optional<bool> complete) {
            // An omitted argument means Complete::No.
            self.Kill(complete.value_or(false) ? engine::Complete::Yes : engine::Complete::No);
        });
}

// The property tweens differ only in the target's type, the getter and the setter, and
// PropertyTween does the rest. Each returns the Tween handle, on which the script sets ease, delay
// and loops.
void BindTweens(engine::lua::Binder& binder) {
    binder.Class<TweensClass>("Tweens")
        .Static("Move",
                [](Transform& target, Vector3 end, float seconds) {
                    // The end is relative to the parent; MoveWorld below takes it in world space.
                    // Under an unrotated, unscaled parent at (10, 0, 0), an end of (1, 0, 0) puts
                    // the target at world (11, 0, 0) here and at world (1, 0, 0) with MoveWorld.
                    return PropertyTween(
                        target, end, seconds, [](Transform& t) { return t.LocalPosition(); },
                        [](Transform& t, Vector3 v) { t.SetLocalPosition(v); });
                })
        .Static("MoveWorld",
                [](Transform& target, Vector3 end, float seconds) {
                    return PropertyTween(
                        target, end, seconds, [](Transform& t) { return t.Position(); },
                        [](Transform& t, Vector3 v) { t.SetPosition(v); });
                })
        .Static("MoveAnchored",
                [](engine::RectTransform& target, Vector2 end, float seconds) {
                    return PropertyTween(
                        target, end, seconds, [](engine::RectTransform& t) { return t.AnchoredPosition(); },
                        [](engine::RectTransform& t, Vector2 v) { t.SetAnchoredPosition(v); });
                })
        // Local Euler angles, each number on its own (350 to 10 turns back through 340).
        .Static("Rotate",
                [](Transform& target, Vector3 end, float seconds) {
                    // Halfway through a linear turn from 350 to 10 the angle is 180.
                    return PropertyTween(
                        target, end, seconds, [](Transform& t) { return t.LocalEulerAngles(); },
                        [](Transform& t, Vector3 v) { t.SetLocalEulerAngles(v); });
                })
        .Static("Scale",
                [](Transform& target, Vector3 end, float seconds) {
                    return PropertyTween(
                        target, end, seconds, [](Transform& t) { return t.LocalScale(); },
                        [](Transform& t, Vector3 v) { t.SetLocalScale(v); });
                })
        .Static("Color",
                [](engine::Graphic& target, Color end, float seconds) {
                    // Alpha is part of the colour and is tweened too, so a Color and a Fade
                    // running on the same graphic both write it.
                    return PropertyTween(
                        target, end, seconds, [](engine::Graphic& g) { return g.GetColor(); },
                        [](engine::Graphic& g, Color c) { g.SetColor(c); });
                })
        // The colour's alpha alone.
        .Static("Fade",
                [](engine::Graphic& target, float alpha, float seconds) {
                    return PropertyTween(
                        target, alpha, seconds, [](engine::Graphic& g) { return g.GetColor().a; },
                        [](engine::Graphic& g, float a) {
                            // The colour is read again at each step and only its alpha replaced,
                            // so a change to red, green or blue during the fade is kept. At a =
                            // 0.25, (1, 0, 0, 1) becomes (1, 0, 0, 0.25).
                            Color color = g.GetColor();
                            color.a = a;
                            g.SetColor(color);
                        });
                })
        // setter(value) each step from `from` to `to`; a script error in it is logged and ends the tween.
        .Static("Value",
                [](float from, float to, float seconds, engine::lua::ScriptFunction setter) {
                    // Unlike the property tweens, this one is given no target, so the script needs
                    // the returned handle to stop it early. The setter is captured by value to
                    // last as long as the tween, and ThrowIfFailed passes its errors on as
                    // exceptions.
                    return CurrentApp().Tweens().FromTo<float>(
                        [setter](float value) { setter.Call(value).ThrowIfFailed(); }, from, to, seconds);
                })
        .Static("Kill",
                [](engine::Object& target, std::optional<bool> complete) {
                    // The target of a property tween is the component it was started on, such as
                    // the Transform given to Move, not that component's ScreenObject. The script
                    // gets KillTweensOf's result as a number.
                    return static_cast<double>(CurrentApp().Tweens().KillTweensOf(
                        target, complete.value_or(false) ? engine::Complete::Yes : engine::Complete::No));
                })
        .Static("IsTweening", [](engine::Object& target) { return CurrentApp().Tweens().IsTweening(target); });

    // SetEase takes a plain int, so the curves are offered as numbers. They are cast from the enum
    // and not written out, which keeps them in step with it if its values change.
    binder.Class<EaseClass>("Ease")
        .Constant("Linear", static_cast<int>(engine::Ease::Linear))
        .Constant("InSine", static_cast<int>(engine::Ease::InSine))
        .Constant("OutSine", static_cast<int>(engine::Ease::OutSine))
        .Constant("InOutSine", static_cast<int>(engine::Ease::InOutSine))
        .Constant("InQuad", static_cast<int>(engine::Ease::InQuad))
        .Constant("OutQuad", static_cast<int>(engine::Ease::OutQuad))
        .Constant("InOutQuad", static_cast<int>(engine::Ease::InOutQuad))
        .Constant("InCubic", static_cast<int>(engine::Ease::InCubic))
        .Constant("OutCubic", static_cast<int>(engine::Ease::OutCubic))
        .Constant("InOutCubic", static_cast<int>(engine::Ease::InOutCubic));
}

} // namespace

// These calls only register names. CurrentApp() and Settings() are reached inside the lambdas,
// when a script calls them, so neither is needed yet at this point. Tween is registered before
// Tweens, whose functions return it.
void BindEngineServices(engine::lua::Binder& binder) {
    BindTime(binder);
    BindSkiffApp(binder);
    BindStoredSettings(binder);
    BindTweenHandle(binder);
    BindTweens(binder);
}

} // namespace skiff::host::bindings
