// The control listener's wiring, in the order of precedence of the controls.
#include "host/ui/UIComListener.h"

#include "engine/ui/Dropdown.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "host/ui/ListenerSupport.h"

#include <string>

namespace skiff::host {

// Both one-argument overloads find the listener on the object or add one, so repeated calls for
// one object share its onChange, onSubmit and data.
UIComListener* UIComListener::Get(engine::ScreenObject* object) { return FindOrAddListener<UIComListener>(object); }

UIComListener* UIComListener::Get(engine::Component* component) { return FindOrAddListener<UIComListener>(component); }

// The listener can come back as nullptr, and then the value is dropped and the caller gets that
// nullptr.
UIComListener* UIComListener::Get(engine::ScreenObject* object, engine::lua::ScriptValue value) {
    UIComListener* listener = Get(object);
    if (listener != nullptr) listener->data = std::move(value);
    return listener;
}

// A null component is turned away here, since its object is needed before the overload above can
// do its own check.
UIComListener* UIComListener::Get(engine::Component* component, engine::lua::ScriptValue value) {
    return component != nullptr ? Get(&component->GetScreenObject(), std::move(value)) : nullptr;
}

// Common end of every wired event: V is the control's value type (text, float, bool, position or
// index), and `data` goes along as the second argument.
template <typename V>
void UIComListener::Report(const engine::lua::ScriptFunction& function, const V& value, const char* name) {
    // An unset function is tested at each event rather than at wiring, so a control may be wired
    // long before the script assigns onChange.
    if (!function) return;
    // The call runs on a local ScriptFunction, so a script that assigns onChange or onSubmit
    // during its own callback does not replace the object whose Call is running.
    engine::lua::ScriptFunction call = function;
    ReportScriptCall(call.Call(value, data), *this, name);
}

namespace {

// Adds `listener` to a control's event and returns how to take it off again (nothing once the control
// is gone).
template <typename C, typename E, typename F>
std::function<void()> Wire(C& control, E C::*event, F listener) {
    const int token = (control.*event).AddListener(std::move(listener));
    // The undo step holds a Ref instead of the control reference, because the control may be
    // destroyed before the listener. The token picks out just this listener and leaves others on
    // the same event alone.
    return [handle = engine::Ref<C>(&control), event, token] {
        if (C* alive = handle.Get()) (alive->*event).RemoveListener(token);
    };
}

} // namespace

// The else-if chain wires a single control: an object with both a slider and a toggle reports only
// the slider.
void UIComListener::Start() {
    engine::ScreenObject& object = GetScreenObject();
    if (auto* field = object.GetComponent<engine::InputField>()) {
        // The text events are wired only when their functions are set now.
        if (onChange)
            mUnwire.push_back(Wire(*field, &engine::InputField::onValueChanged,
                                   [this](const std::string& text) { Report(onChange, text, "onChange"); }));
        // Tested separately from onChange, so an input field may report its end of edit without
        // reporting each change, or the reverse.
        if (onSubmit)
            mUnwire.push_back(Wire(*field, &engine::InputField::onEndEdit,
                                   [this](const std::string& text) { Report(onSubmit, text, "onSubmit"); }));
    } else if (auto* slider = object.GetComponent<engine::Slider>()) {
        // From the slider on, the event is wired without looking at onChange. A function set after
        // Start still gets the changes, which an input field would miss.
        mUnwire.push_back(Wire(*slider, &engine::Slider::onValueChanged,
                               [this](float value) { Report(onChange, value, "onChange"); }));
    } else if (auto* toggle = object.GetComponent<engine::Toggle>()) {
        mUnwire.push_back(
            Wire(*toggle, &engine::Toggle::onValueChanged, [this](bool on) { Report(onChange, on, "onChange"); }));
    } else if (auto* scroll = object.GetComponent<engine::ScrollView>()) {
        mUnwire.push_back(Wire(*scroll, &engine::ScrollView::onValueChanged,
                               [this](engine::Vector2 position) { Report(onChange, position, "onChange"); }));
    } else if (auto* dropdown = object.GetComponent<engine::Dropdown>()) {
        mUnwire.push_back(Wire(*dropdown, &engine::Dropdown::onValueChanged,
                               [this](int index) { Report(onChange, index, "onChange"); }));
    }
}

// The wired lambdas hold a raw `this`, so they must come off the control first. Only then are the
// functions and data let go, and no event can arrive in between.
void UIComListener::OnDestroy() {
    for (auto& unwire : mUnwire) unwire();
    mUnwire.clear();
    onChange.Release();
    onSubmit.Release();
    onChange = {};
    onSubmit = {};
    data.Release();
    data = {};
}

} // namespace skiff::host
