#pragma once
// DragListener: tells a script about drags, drops, presses and releases on its object. In press mode
// (turned on by Get with a scroll view) the object is an item of that scroll view's list: drags scroll
// the list until the script picks the item (sets isLongPress, typically from onLongPress, which comes
// once the finger has rested `interval` seconds without scrolling); then drags reach onDrag with
// positions in the item's parent space, and releasing, dropping or ending the drag clears the pick.

#include "engine/base/Math.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/PointerEventData.h"

namespace skiff::engine {
class RectTransform;
class ScrollView;
} // namespace skiff::engine

namespace skiff::host {

class DragListener : public engine::Component,
                     public engine::IBeginDragHandler,
                     public engine::IDragHandler,
                     public engine::IEndDragHandler,
                     public engine::IDropHandler,
                     public engine::IPointerDownHandler,
                     public engine::IPointerUpHandler {
    SKIFF_COMPONENT(DragListener)
public:
    engine::lua::ScriptFunction onBeginDrag;
    engine::lua::ScriptFunction onDrag;
    engine::lua::ScriptFunction onEndDrag;
    engine::lua::ScriptFunction onDrop;
    engine::lua::ScriptFunction onPointerDown;
    engine::lua::ScriptFunction onPointerUp;
    engine::lua::ScriptFunction onLongPress;
    engine::Ref<engine::ScrollView> mScroll;
    engine::Ref<engine::RectTransform> parent;
    engine::Vector2 pos;
    bool isLongPress = false;
    bool isinPress = false;
    bool isOpenPress = false;
    bool isOnce = false;
    float interval = 0.3f;
    float lastLongPressTime = 0;
    bool sliding = false;
    engine::PointerEventPtr mEventData;

    static DragListener* Get(engine::ScreenObject* object);
    static DragListener* Get(engine::Component* component);
    // The same, then `mScroll` is set and press mode turned on.
    static DragListener* Get(engine::ScreenObject* object, engine::ScrollView* scroll);

    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnDrop(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void Update() override;
    void OnDestroy() override;

private:
    float Now() const;
    void ClearPress();
    // function(object, event), when set.
    void Tell(const engine::lua::ScriptFunction& function, engine::PointerEventData& eventData, const char* name);
};

} // namespace skiff::host
