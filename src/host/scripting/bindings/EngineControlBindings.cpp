// Script names of the input side of the UI: PointerEventData (the record handed to every pointer
// callback), Camera, the controls Toggle, InputField, Dropdown and ScrollView, and SkiffInput, through
// which scripts inject input as a finger, a keyboard or the system would (for content tests).
#include "engine/input/InputEvents.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <optional>
#include <string>

namespace skiff::host::bindings {

namespace {

using engine::Camera;
using engine::Dropdown;
using engine::InputField;
using engine::PointerEventData;
using engine::RawInputEvent;
using engine::ScreenObject;
using engine::ScrollView;
using engine::Toggle;
using engine::Vector2;
using engine::lua::ScriptFunction;

// A control listener made of a script function; a script error is logged, as the change may come from
// input with no script above it.
template <typename... Args>
auto ScriptListener(ScriptFunction listener, const char* what) {
    // Args cannot be deduced from the call, so the user names them, as in ScriptListener<bool>.
    // The closure owns the script function and lives as long as the control keeps it. what is
    // stored as a bare pointer, so it has to be a string literal or something else that outlives
    // the listener.
    return [listener = std::move(listener), what](Args... args) {
        // The failure comes back as a status and not as an exception, so a broken listener does
        // not stop the control from telling its other listeners.
        engine::lua::CallStatus status = listener.Call(args...);
        if (status.Failed()) engine::Log::Error(std::string(what) + ": " + status.ErrorText());
    };
}

// Makes a getter and setter pair for a field that refers to another object through engine::Ref.
// Scripts see a plain object and know nothing of Ref: reading unwraps it and writing wraps the
// pointer again. The caller passes first as the getter and second as the setter.
template <typename C, typename E>
auto RefProperty(engine::Ref<E> C::*field) {
    // The member pointer is captured by value, so the closures stay valid after this function
    // returns. Assigning nil stores a Ref made from a null pointer, which is how a script clears
    // the link.
    return std::make_pair([field](const C& self) { return (self.*field).Get(); },
                          [field](C& self, E* value) { self.*field = engine::Ref<E>(value); });
}

// Camera is bound here with the pointer record because the record refers to cameras for its press
// and enter events.
void BindPointerEventData(engine::lua::Binder& binder) {
    // main is looked up in the current world at each read, so a script that keeps the result in a
    // variable does not follow a later change of the main camera. The other camera values go
    // through accessors in both directions.
    binder.Class<Camera>("Camera")
        .Base<engine::Component>()
        .StaticReadOnly("main", [] { return Camera::Main(CurrentWorld()); })
        .Property("orthographic", &Camera::Orthographic, &Camera::SetOrthographic)
        .Property("orthographicSize", &Camera::OrthographicSize, &Camera::SetOrthographicSize)
        .Property("fieldOfView", &Camera::FieldOfView, &Camera::SetFieldOfView)
        .Property("depth", &Camera::Depth, &Camera::SetDepth)
        .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint)
        .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint);

    // Does for the record's camera fields what RefProperty does in general, with the class and
    // target type fixed.
    auto camera = [](engine::Ref<Camera> PointerEventData::*field) {
        return std::make_pair(
            [field](const PointerEventData& self) { return (self.*field).Get(); },
            [field](PointerEventData& self, Camera* value) { self.*field = engine::Ref<Camera>(value); });
    };
    // The same pair for fields that refer to a screen object; five fields of the record use it.
    auto object = [](engine::Ref<ScreenObject> PointerEventData::*field) {
        return std::make_pair(
            [field](const PointerEventData& self) { return (self.*field).Get(); },
            [field](PointerEventData& self, ScreenObject* value) { self.*field = engine::Ref<ScreenObject>(value); });
    };
    // The pairs are made first because Property takes the getter and the setter as separate
    // arguments. Each name holds both closures for one field, so first and second of the same name
    // must stay together.
    auto pressCamera = camera(&PointerEventData::pressEventCamera);
    auto enterCamera = camera(&PointerEventData::enterEventCamera);
    auto press = object(&PointerEventData::pointerPress);
    auto drag = object(&PointerEventData::pointerDrag);
    auto enter = object(&PointerEventData::pointerEnter);
    auto raw = object(&PointerEventData::rawPointerPress);
    auto current = object(&PointerEventData::pointerCurrentRaycast);
    // The empty constructor lets a script build a record of its own, for instance to feed the drag
    // methods of ScrollView. Nearly everything is writable for that reason; IsPointerMoving is
    // computed and can just be read.
    binder.Class<PointerEventData>("PointerEventData")
        .Constructor<>()
        .Property("position", &PointerEventData::position)
        .Property("pressPosition", &PointerEventData::pressPosition)
        .Property("delta", &PointerEventData::delta)
        .Property("scrollDelta", &PointerEventData::scrollDelta)
        .Property(
            "button", [](const PointerEventData& self) { return static_cast<int>(self.button); },
            [](PointerEventData& self, int button) {
                // The check comes before the cast, since casting any other integer would produce a
                // button that the engine's enum does not name. A value of 3 or -1 throws and
                // leaves the old button in place.
                if (button < 0 || button > 2) throw std::invalid_argument("PointerEventData.button: 0, 1 or 2");
                self.button = static_cast<engine::PointerButton>(button);
            })
        .Property("pointerId", &PointerEventData::pointerId)
        .Property("clickCount", &PointerEventData::clickCount)
        .Property("clickTime", &PointerEventData::clickTime)
        .Property("dragging", &PointerEventData::dragging)
        .Property("eligibleForClick", &PointerEventData::eligibleForClick)
        .Property("useDragThreshold", &PointerEventData::useDragThreshold)
        .Property("pressEventCamera", pressCamera.first, pressCamera.second)
        .Property("enterEventCamera", enterCamera.first, enterCamera.second)
        .Property("pointerPress", press.first, press.second)
        .Property("pointerDrag", drag.first, drag.second)
        .Property("pointerEnter", enter.first, enter.second)
        .Property("rawPointerPress", raw.first, raw.second)
        .Property("pointerCurrentRaycast", current.first, current.second)
        .ReadOnly("IsPointerMoving", &PointerEventData::IsPointerMoving);
}

// The controls share one pattern: values go through accessors so that the control can react, links
// to other objects go through RefProperty, and listeners are script functions wrapped by
// ScriptListener. The WithoutNotify methods let a script set a value without setting off its own
// listener.
void BindControls(engine::lua::Binder& binder) {
    auto graphic = RefProperty(&Toggle::graphic);
    binder.Class<Toggle>("Toggle")
        .Base<engine::Component>()
        .Property("isOn", &Toggle::IsOn, &Toggle::SetIsOn)
        .Property("interactable", &Toggle::Interactable, &Toggle::SetInteractable)
        .Property("graphic", graphic.first, graphic.second)
        .Method("SetIsOnWithoutNotify", &Toggle::SetIsOnWithoutNotify)
        .Method("AddValueChangedListener",
                [](Toggle& self, ScriptFunction listener) {
                    // The number returned by AddListener goes back to the script, which has to
                    // keep it: RemoveValueChangedListener takes this token and not the function.
                    // Adding the same function twice makes two separate wrappers.
                    return self.onValueChanged.AddListener(
                        ScriptListener<bool>(std::move(listener), "Toggle listener"));
                })
        .Method("RemoveValueChangedListener",
                [](Toggle& self, int token) { self.onValueChanged.RemoveListener(token); });

    // The script names textComponent and placeholder are links to the objects that show the text,
    // while text is the content itself.
    auto label = RefProperty(&InputField::textComponent);
    auto placeholder = RefProperty(&InputField::placeholder);
    binder.Class<InputField>("InputField")
        .Base<engine::Component>()
        .Property(
            "text", [](const InputField& self) { return self.GetText(); },
            [](InputField& self, const std::string& text) { self.SetText(text); })
        .Property("characterLimit", &InputField::CharacterLimit, &InputField::SetCharacterLimit)
        .Property("interactable", &InputField::Interactable, &InputField::SetInteractable)
        .Property("caretPosition", &InputField::CaretPosition, &InputField::SetCaretPosition)
        .ReadOnly("isFocused", &InputField::IsFocused)
        .Property("textComponent", label.first, label.second)
        .Property("placeholder", placeholder.first, placeholder.second)
        .Method("SetTextWithoutNotify",
                [](InputField& self, const std::string& text) { self.SetTextWithoutNotify(text); })
        .Method("ActivateInputField", &InputField::ActivateInputField)
        .Method("DeactivateInputField", &InputField::DeactivateInputField)
        .Method("AddValueChangedListener",
                [](InputField& self, ScriptFunction listener) {
                    // The text is passed by const reference down to the script call, so the
                    // wrapper makes no copy of its own for each typed change.
                    return self.onValueChanged.AddListener(
                        ScriptListener<const std::string&>(std::move(listener), "InputField listener"));
                })
        .Method("AddEndEditListener", [](InputField& self, ScriptFunction listener) {
            // This goes on a separate event from the change listener and has its own label, so a
            // log line tells which of the two script functions failed.
            return self.onEndEdit.AddListener(
                ScriptListener<const std::string&>(std::move(listener), "InputField end-edit listener"));
        });

    // The field is called listTemplate in C++, where template is a reserved word, but scripts use
    // the name template, which Lua allows.
    auto caption = RefProperty(&Dropdown::captionText);
    auto list = RefProperty(&Dropdown::listTemplate);
    // Reading options gives the script a copy, so inserting into that table does not change the
    // control. The script has to assign the table back, which replaces the whole list, or call
    // AddOptions to extend it.
    binder.Class<Dropdown>("Dropdown")
        .Base<engine::Component>()
        .Property("value", &Dropdown::Value, &Dropdown::SetValue)
        .Property(
            "options", [](const Dropdown& self) { return self.Options(); },
            [](Dropdown& self, std::vector<std::string> options) { self.SetOptions(std::move(options)); })
        .Property("interactable", &Dropdown::Interactable, &Dropdown::SetInteractable)
        .Property("captionText", caption.first, caption.second)
        .Property("template", list.first, list.second)
        .ReadOnly("isExpanded", &Dropdown::IsExpanded)
        .Method("AddOptions", [](Dropdown& self, const std::vector<std::string>& options) { self.AddOptions(options); })
        .Method("ClearOptions", &Dropdown::ClearOptions)
        .Method("RefreshShownValue", &Dropdown::RefreshShownValue)
        .Method("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify)
        .Method("Show", &Dropdown::Show)
        .Method("Hide", &Dropdown::Hide)
        .Method("AddValueChangedListener", [](Dropdown& self, ScriptFunction listener) {
            // The listener receives the chosen index as an int, the same number that the value
            // property holds, and not the text of the option.
            return self.onValueChanged.AddListener(ScriptListener<int>(std::move(listener), "Dropdown listener"));
        });

    // content and viewport are links to other objects of the screen and can be replaced while the
    // view exists.
    auto content = RefProperty(&ScrollView::content);
    auto viewport = RefProperty(&ScrollView::viewport);
    // Switches and tuning values are bare fields, but velocity and the normalized positions go
    // through accessors because they concern the scroll position itself. The three drag methods
    // let a script that receives a drag on another object pass the same record on, so that the
    // view scrolls as if it had been dragged directly.
    binder.Class<ScrollView>("ScrollView")
        .Base<engine::Component>()
        .Property("content", content.first, content.second)
        .Property("viewport", viewport.first, viewport.second)
        .Property("horizontal", &ScrollView::horizontal)
        .Property("vertical", &ScrollView::vertical)
        .Property(
            "movementType", [](const ScrollView& self) { return static_cast<int>(self.movementType); },
            [](ScrollView& self, int type) {
                // The enum is shown to scripts as a number, so the range is checked before the
                // cast: 2 is stored, 3 throws and the present movement type stays.
                if (type < 0 || type > 2) throw std::invalid_argument("ScrollView.movementType: 0, 1 or 2");
                self.movementType = static_cast<ScrollView::MovementType>(type);
            })
        .Property("elasticity", &ScrollView::elasticity)
        .Property("inertia", &ScrollView::inertia)
        .Property("decelerationRate", &ScrollView::decelerationRate)
        .Property("scrollSensitivity", &ScrollView::scrollSensitivity)
        .Property("velocity", &ScrollView::Velocity, &ScrollView::SetVelocity)
        .Property("normalizedPosition", &ScrollView::NormalizedPosition, &ScrollView::SetNormalizedPosition)
        .Property("horizontalNormalizedPosition", &ScrollView::HorizontalNormalizedPosition,
                  &ScrollView::SetHorizontalNormalizedPosition)
        .Property("verticalNormalizedPosition", &ScrollView::VerticalNormalizedPosition,
                  &ScrollView::SetVerticalNormalizedPosition)
        .Method("StopMovement", &ScrollView::StopMovement)
        .Method("OnBeginDrag", [](ScrollView& self, PointerEventData& data) { self.OnBeginDrag(data); })
        .Method("OnDrag", [](ScrollView& self, PointerEventData& data) { self.OnDrag(data); })
        .Method("OnEndDrag", [](ScrollView& self, PointerEventData& data) { self.OnEndDrag(data); })
        .Method("AddValueChangedListener", [](ScrollView& self, ScriptFunction listener) {
            // The position arrives as one Vector2, passed by value, so the listener may keep or
            // change it without touching the view.
            return self.onValueChanged.AddListener(ScriptListener<Vector2>(std::move(listener), "ScrollView listener"));
        });
}

// ---- Injected input ----

// The class scripts inject input through; it has no instances.
struct SkiffInput {};

// Gate for the coordinates of injected pointer and wheel input. The caller's name goes into the
// message, so a failing content test shows which function was given the bad point.
Vector2 OnScreen(const char* what, double x, double y) {
    const engine::Device& device = CurrentApp().GetDevice();
    // The condition is written as a negated "inside" test so that NaN is refused as well: a
    // comparison with NaN is false, and the negation then throws. The upper edges are excluded. On
    // a 1280 by 720 screen (0, 0) and (1279, 719) pass, while x = 1280 throws.
    if (!(x >= 0 && y >= 0 && x < device.ScreenWidth() && y < device.ScreenHeight()))
        throw std::invalid_argument(std::string("SkiffInput.") + what + ": (" + std::to_string(x) + ", " +
                                    std::to_string(y) + ") is outside the " + std::to_string(device.ScreenWidth()) +
                                    "x" + std::to_string(device.ScreenHeight()) + " screen");
    // The test is done on the doubles that came from the script, and the narrowing to float
    // follows it, so a huge number is refused before it could overflow the cast.
    return {static_cast<float>(x), static_cast<float>(y)};
}

// A misspelt key name throws instead of injecting an unknown key, which would look to a test like
// a key that had no effect.
engine::KeyCode KeyNamed(const char* what, const std::string& name) {
    engine::KeyCode key = engine::KeyFromName(name);
    if (key == engine::KeyCode::Unknown)
        throw std::invalid_argument(std::string("SkiffInput.") + what + ": unknown key '" + name + "'");
    return key;
}

// The single way in for injected events. It needs a running application, as CurrentApp throws
// without one. The EventSystem::Of call is made for its effect and its result is unused on
// purpose, so it must not be removed as dead code.
void Queue(RawInputEvent event) {
    engine::App& app = CurrentApp();
    // Someone must drain what is queued, even on a screen that has no raycaster yet.
    engine::EventSystem::Of(app);
    // The event is placed in the same input object that GetKeyDown and BackKeyPressed read from.
    // Pushing is not handling: a script should not expect a control to have reacted by the time
    // the call returns.
    engine::InputEvents::Of(app).Push(std::move(event));
}

// Everything is bound as a static function or static property, so scripts call SkiffInput.Tap(x,
// y) without an object. Bad arguments are found before anything is queued.
void BindInjection(engine::lua::Binder& binder) {
    using Type = RawInputEvent::Type;
    // Builds the function behind Press, Move and Release: the outer call fixes the event type and
    // the name for messages, and the inner one is what the script calls. Both are captured by
    // value, as this local is gone when scripts run.
    auto pointer = [](Type type, const char* what) {
        return [type, what](double x, double y, std::optional<int> pointerId) {
            // A call without a pointer id uses -1. A script can play two fingers by giving
            // different ids, and it should give the same id to the press, the moves and the
            // release of one gesture.
            Queue(RawInputEvent::Pointer(type, OnScreen(what, x, y), pointerId.value_or(-1)));
        };
    };
    // A drag is made of separate calls, such as Press(100, 100, 1), Move(200, 100, 1) and
    // Release(200, 100, 1). Each point is checked by itself, so a release beyond the screen edge
    // throws and queues nothing, and the pointer then still counts as pressed until a valid
    // release follows.
    binder.Class<SkiffInput>("SkiffInput")
        .Static("Press", pointer(Type::PointerDown, "Press"))
        .Static("Move", pointer(Type::PointerMove, "Move"))
        .Static("Release", pointer(Type::PointerUp, "Release"))
        .Static("Tap",
                [](double x, double y) {
                    // The point is checked once, before the first event, so a bad position cannot
                    // leave a press in the queue without its release.
                    const Vector2 at = OnScreen("Tap", x, y);
                    // Down has to be queued before up, and both use the same point, so there is no
                    // movement between them that could turn the tap into a drag.
                    Queue(RawInputEvent::Pointer(Type::PointerDown, at));
                    Queue(RawInputEvent::Pointer(Type::PointerUp, at));
                })
        .Static("Wheel",
                [](double x, double y, double notches) {
                    // The notches go into the vertical part of the scroll amount and the
                    // horizontal part stays 0: Wheel(100, 50, -2) sends (0, -2) at the point (100,
                    // 50).
                    Queue(RawInputEvent::WheelAt(OnScreen("Wheel", x, y), {0, static_cast<float>(notches)}));
                })
        .Static("Key",
                [](const std::string& name) {
                    // The name is resolved before anything is queued, so an unknown key leaves no
                    // half of a key press behind. The down event then goes in ahead of the up
                    // event.
                    const engine::KeyCode key = KeyNamed("Key", name);
                    Queue(RawInputEvent::Key(Type::KeyDown, key));
                    Queue(RawInputEvent::Key(Type::KeyUp, key));
                })
        .Static("Text", [](const std::string& text) { Queue(RawInputEvent::TextInput(text)); })
        .Static("Focus", [](bool focused) { Queue(RawInputEvent::FocusChange(focused)); })
        .Static("GetKeyDown",
                [](const std::string& name) {
                    // An unknown name throws here too, so a result of false means that the key is
                    // known and was not pressed.
                    return engine::InputEvents::Of(CurrentApp()).KeyPressed(KeyNamed("GetKeyDown", name));
                })
        .StaticReadOnly("BackKeyPressed", [] { return engine::InputEvents::Of(CurrentApp()).BackKeyPressed(); })
        .StaticReadOnly("selected", [] { return engine::EventSystem::Of(CurrentApp()).CurrentSelected(); });
}

} // namespace

// Entry point of the control group; the three helpers are local to this source, so a class added
// in a new helper becomes visible to scripts through a call here.
void BindEngineControls(engine::lua::Binder& binder) {
    BindPointerEventData(binder);
    BindControls(binder);
    BindInjection(binder);
}

} // namespace skiff::host::bindings
