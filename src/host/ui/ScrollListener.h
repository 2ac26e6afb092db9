#pragma once
// ScrollListener: tells a script about presses, releases, clicks and drags on its object. A click that
// followed its press within `interval` seconds is onClick, a slower one onLongPress. With a scroll view
// set, every drag is passed to it (so a listener on a list item still scrolls the list) and onDrag is
// never called; onBeginDrag and onEndDrag still are.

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

class ScrollListener : public engine::Component,
                       public engine::IPointerClickHandler,
                       public engine::IBeginDragHandler,
                       public engine::IDragHandler,
                       public engine::IEndDragHandler,
                       public engine::IPointerDownHandler,
                       public engine::IPointerUpHandler {
    SKIFF_COMPONENT(ScrollListener)
public:
    engine::lua::ScriptFunction onBeginDrag;
    engine::lua::ScriptFunction onDrag;
    engine::lua::ScriptFunction onEndDrag;
    engine::lua::ScriptFunction onPointerDown;
    engine::lua::ScriptFunction onPointerUp;
    engine::lua::ScriptFunction onClick;
    engine::lua::ScriptFunction onLongPress;
    float presstime = 0;
    float interval = 0.1f;
    engine::Ref<engine::ScrollView> mScroll;
    engine::Ref<engine::RectTransform> parent;
    engine::Vector2 pos;
    engine::PointerEventPtr mEventData;

    static ScrollListener* Get(engine::ScreenObject* object);
    static ScrollListener* Get(engine::Component* component);
    // The same, then `mScroll` is set.
    static ScrollListener* Get(engine::ScreenObject* object, engine::ScrollView* scroll);

    void OnPointerClick(engine::PointerEventData& eventData) override;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;

protected:
    void OnDestroy() override;

private:
    float Now() const;
    void Tell(const engine::lua::ScriptFunction& function, engine::PointerEventData& eventData, const char* name);
};

} // namespace skiff::host
