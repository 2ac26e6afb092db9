#pragma once
// UIComListener: wires the first standard control on its object (input field, slider, toggle, scroll
// view, dropdown, in that order) to the script when it starts, and reports its changes to onChange (and
// the input field's end of edit to onSubmit), each with `data`.

#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"
#include "engine/object/ScreenObject.h"

#include <functional>

namespace skiff::host {

class UIComListener : public engine::Component {
    SKIFF_COMPONENT(UIComListener)
public:
    engine::lua::ScriptFunction onChange;
    engine::lua::ScriptFunction onSubmit;
    engine::lua::ScriptValue data;

    static UIComListener* Get(engine::ScreenObject* object);
    static UIComListener* Get(engine::Component* component);
    // The same, then `data` is set (also on a listener that was already there).
    static UIComListener* Get(engine::ScreenObject* object, engine::lua::ScriptValue value);
    static UIComListener* Get(engine::Component* component, engine::lua::ScriptValue value);

protected:
    // Wiring waits for the first frame, so a script sets the fields right after Get.
    void Start() override;
    void OnDestroy() override;

private:
    template <typename V>
    void Report(const engine::lua::ScriptFunction& function, const V& value, const char* name);

    // Undoes the wiring (removes the control's listeners) when the listener goes first.
    std::vector<std::function<void()>> mUnwire;
};

} // namespace skiff::host
