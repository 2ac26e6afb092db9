// Script names of the input listeners: PointerListener, DragListener, ScrollListener and UIComListener
// (EventListener is host-side only). Their event handlers are callable with a pointer event and then act
// as if the event system had delivered it.
#include "engine/object/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollView.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/ui/DragListener.h"
#include "host/ui/PointerListener.h"
#include "host/ui/ScrollListener.h"
#include "host/ui/UIComListener.h"

namespace skiff::host::bindings {

namespace {

using engine::Component;
using engine::PointerEventData;
using engine::PointerEventPtr;
using engine::ScreenObject;
using engine::ScrollView;
using engine::lua::ScriptValue;

// Makes a getter and setter for a field held as engine::Ref, since scripts deal in plain object
// pointers and not in Ref. The member pointer is captured rather than an object, so one pair
// serves every instance of C.
template <typename C, typename E>
auto RefProperty(engine::Ref<E> C::*field) {
    // Reading unwraps the Ref with Get; writing replaces the whole Ref with one built from the
    // given pointer. The two come back as a pair because Property takes them as separate
    // arguments.
    return std::make_pair([field](const C& self) { return (self.*field).Get(); },
                          [field](C& self, E* value) { self.*field = engine::Ref<E>(value); });
}

// The four ways of attaching every listener has.
template <typename L>
void BindGets(engine::lua::ClassBuilder<L>& cls) {
    // Both forms share the script name Get and differ in the type of their argument, so a script
    // can attach a listener starting from a screen object or from a component on it. Whatever
    // L::Get returns is handed back unchanged.
    cls.Static("Get", [](ScreenObject* object) { return L::Get(object); }).Static("Get", [](Component* component) {
        return L::Get(component);
    });
}

// Adds the two-argument forms of Get for listeners that carry a script value. Used together with
// BindGets, it gives such a class four forms under one name. The value is taken by value and moved
// on, as the lambda has no further use for it.
template <typename L>
void BindDataGets(engine::lua::ClassBuilder<L>& cls) {
    cls.Static("Get", [](ScreenObject* object, ScriptValue data) { return L::Get(object, std::move(data)); })
        .Static("Get", [](Component* component, ScriptValue data) { return L::Get(component, std::move(data)); });
}

// The scroll-view form goes first: a scroll view would also pass as a script value.
template <typename L>
void BindScrollGets(engine::lua::ClassBuilder<L>& cls) {
    // A null object is not tested here; it goes on to L::Get as it is.
    cls.Static("Get", [](ScreenObject* object, ScrollView* scroll) { return L::Get(object, scroll); })
        .Static("Get", [](Component* component, ScrollView* scroll) {
            // This form goes through the component's screen object, so a null component has to be
            // caught before it is dereferenced. The script then gets nil and no listener is
            // attached.
            return component != nullptr ? L::Get(&component->GetScreenObject(), scroll) : nullptr;
        });
}

// L is the class being bound and has to be given by the caller, as it cannot be deduced from the
// argument; H is deduced from the member pointer and may be a base of L that declares the handler.
// The event data is passed by reference, so what a handler changes in it is seen by the script
// that passed it.
template <typename L, typename H>
auto Handler(void (H::*handler)(PointerEventData&)) {
    return [handler](L& self, PointerEventData& data) { (self.*handler)(data); };
}

// OnPointerDown and PointerDown are different things to a script: the first is a method that runs
// the handler with an event, the second is the field of that name, to be read or assigned. The
// same holds for the pair with Up.
void BindPointerListener(engine::lua::Binder& binder) {
    auto cls = binder.Class<PointerListener>("PointerListener").Base<Component>();
    BindGets(cls);
    BindDataGets(cls);
    // The properties are bound as data members, with no setter in between, so assigning interval
    // or maxTimes runs no check from this binding.
    cls.Method("OnPointerDown", Handler<PointerListener>(&PointerListener::OnPointerDown))
        .Method("OnPointerUp", Handler<PointerListener>(&PointerListener::OnPointerUp))
        .Property("PointerDown", &PointerListener::PointerDown)
        .Property("PointerUp", &PointerListener::PointerUp)
        .Property("LongPress", &PointerListener::LongPress)
        .Property("NoticeFunc", &PointerListener::NoticeFunc)
        .Property("data", &PointerListener::data)
        .Property("interval", &PointerListener::interval)
        .Property("executenow", &PointerListener::executenow)
        .Property("maxTimes", &PointerListener::maxTimes);
}

// Lua names are case-sensitive, and this class relies on it: OnDrag is the method that takes an
// event, onDrag the field a script reads or assigns. Renaming either to match the other would make
// them collide.
void BindDragListener(engine::lua::Binder& binder) {
    auto cls = binder.Class<DragListener>("DragListener").Base<Component>();
    // Keep this call above BindGets, so that the forms with a scroll view are registered ahead of
    // those without.
    BindScrollGets(cls);
    BindGets(cls);
    // mScroll and parent are Ref fields and need the converting pair; the remaining fields are
    // bound directly. The pairs are made beforehand because both halves of each are used.
    auto scroll = RefProperty(&DragListener::mScroll);
    auto parent = RefProperty(&DragListener::parent);
    cls.Method("OnBeginDrag", Handler<DragListener>(&DragListener::OnBeginDrag))
        .Method("OnDrag", Handler<DragListener>(&DragListener::OnDrag))
        .Method("OnEndDrag", Handler<DragListener>(&DragListener::OnEndDrag))
        .Method("OnDrop", Handler<DragListener>(&DragListener::OnDrop))
        .Method("OnPointerDown", Handler<DragListener>(&DragListener::OnPointerDown))
        .Method("OnPointerUp", Handler<DragListener>(&DragListener::OnPointerUp))
        .Property("onBeginDrag", &DragListener::onBeginDrag)
        .Property("onDrag", &DragListener::onDrag)
        .Property("onEndDrag", &DragListener::onEndDrag)
        .Property("onDrop", &DragListener::onDrop)
        .Property("onPointerDown", &DragListener::onPointerDown)
        .Property("onPointerUp", &DragListener::onPointerUp)
        .Property("onLongPress", &DragListener::onLongPress)
        .Property("mScroll", scroll.first, scroll.second)
        .Property("parent", parent.first, parent.second)
        .Property("isLongPress", &DragListener::isLongPress)
        .Property("isinPress", &DragListener::isinPress)
        .Property("isOpenPress", &DragListener::isOpenPress)
        .Property("isOnce", &DragListener::isOnce)
        .Property("interval", &DragListener::interval)
        .Property("mEventData", &DragListener::mEventData);
}

// Built like the drag listener, with the same split between On methods and on fields. It has a
// click handler and field in addition, but no drop and no press flags.
void BindScrollListener(engine::lua::Binder& binder) {
    auto cls = binder.Class<ScrollListener>("ScrollListener").Base<Component>();
    BindScrollGets(cls);
    BindGets(cls);
    // The pairs are bound to ScrollListener's own fields; those made for DragListener cannot be
    // reused, since the class is part of the member pointer's type.
    auto scroll = RefProperty(&ScrollListener::mScroll);
    auto parent = RefProperty(&ScrollListener::parent);
    cls.Method("OnPointerClick", Handler<ScrollListener>(&ScrollListener::OnPointerClick))
        .Method("OnBeginDrag", Handler<ScrollListener>(&ScrollListener::OnBeginDrag))
        .Method("OnDrag", Handler<ScrollListener>(&ScrollListener::OnDrag))
        .Method("OnEndDrag", Handler<ScrollListener>(&ScrollListener::OnEndDrag))
        .Method("OnPointerDown", Handler<ScrollListener>(&ScrollListener::OnPointerDown))
        .Method("OnPointerUp", Handler<ScrollListener>(&ScrollListener::OnPointerUp))
        .Property("onBeginDrag", &ScrollListener::onBeginDrag)
        .Property("onDrag", &ScrollListener::onDrag)
        .Property("onEndDrag", &ScrollListener::onEndDrag)
        .Property("onPointerDown", &ScrollListener::onPointerDown)
        .Property("onPointerUp", &ScrollListener::onPointerUp)
        .Property("onClick", &ScrollListener::onClick)
        .Property("onLongPress", &ScrollListener::onLongPress)
        .Property("interval", &ScrollListener::interval)
        .Property("mScroll", scroll.first, scroll.second)
        .Property("parent", parent.first, parent.second)
        .Property("mEventData", &ScrollListener::mEventData);
}

// Takes the data forms of Get, not the scroll-view ones, and binds no handler method, so a script
// can set onChange and onSubmit but has no call here to deliver an event by hand.
void BindUIComListener(engine::lua::Binder& binder) {
    auto cls = binder.Class<UIComListener>("UIComListener").Base<Component>();
    BindGets(cls);
    BindDataGets(cls);
    cls.Property("onChange", &UIComListener::onChange)
        .Property("onSubmit", &UIComListener::onSubmit)
        .Property("data", &UIComListener::data);
}

} // namespace

// All four classes are based on Component and none on another listener, so their order among
// themselves is free, but Component has to be registered before this runs.
void BindInputListeners(engine::lua::Binder& binder) {
    BindPointerListener(binder);
    BindDragListener(binder);
    BindScrollListener(binder);
    BindUIComListener(binder);
}

} // namespace skiff::host::bindings
