// Script names of the UI widgets: UIProgressBar, UIScrollNumber, the layouts, UIScrollPage, UIScrollRect,
// UIContentSize, UIItemRenderer and UIInfiniteScroller. Callbacks the widgets hold as host-side functions
// take a script function; reading one back gives nil.
#include "engine/lua/ScriptValue.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollView.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/ui/ListenerSupport.h"
#include "host/ui/TextEffects.h"
#include "host/ui/UIContentSize.h"
#include "host/ui/UIDelayCall.h"
#include "host/ui/UIDropdown.h"
#include "host/ui/UIInfiniteScroller.h"
#include "host/ui/UIItemRenderer.h"
#include "host/ui/UILayout.h"
#include "host/ui/UIMeshPolygon.h"
#include "host/ui/UIProgressBar.h"
#include "host/ui/UIScrollNumber.h"
#include "host/ui/UIScrollPage.h"
#include "host/ui/UIScrollRect.h"
#include "host/ui/UITextureBrush.h"

#include <functional>
#include <optional>

namespace skiff::host::bindings {

namespace {

using engine::Component;
using engine::RectTransform;
using engine::ScreenObject;
using engine::lua::ScriptFunction;

// A host-side callback that calls the script function while its owner lives, logging a failed call. It
// keeps the function it calls, so a script reading the property gets back what it set.
template <typename... Args>
struct ScriptCallbackCall {
    // Held as a named struct member, not as a lambda capture, because the reader in
    // CallbackProperty has to name this type to get the function back out of the std::function.
    ScriptFunction function;
    // A Ref and not a raw pointer, because the std::function can be copied and may outlast the
    // component. Get then gives null and the call does nothing.
    engine::Ref<Component> owner;
    // Only the pointer is stored, so the characters must outlive the callback. The callers in this
    // file pass string literals, which last for the whole run.
    const char* name;

    // Runs when the widget fires its callback. The outcome of the script call goes to
    // ReportScriptCall with the owner and the name, and nothing is returned to the widget.
    void operator()(Args... args) const {
        Component* component = owner.Get();
        // With the owner gone there is no component to report against, so the script function is
        // not run at all.
        if (component == nullptr) return;
        ScriptFunction call = function;
        ReportScriptCall(call.Call(args...), *component, name);
    }
};

// Wraps a script function in the std::function type the widgets store. Args must be the parameter
// list of the target field, since CallbackProperty later looks for a wrapper with exactly that
// list.
template <typename... Args>
std::function<void(Args...)> ScriptCallback(Component& owner, ScriptFunction function, const char* name) {
    // An empty script function becomes an empty std::function, not a wrapper around nothing. Host
    // code that tests the callback then sees it as unset, and a script can clear a callback this
    // way.
    if (!function) return nullptr;
    // The values are matched to the struct's fields by position, so function, owner and name must
    // keep the order in which they are declared.
    return ScriptCallbackCall<Args...>{std::move(function), engine::Ref<Component>(&owner), name};
}

// The property of a callback field: reads give the script function set last (nil when none was, or when
// host code set a callback of its own), writes wrap the function.
template <typename C, typename... Args>
auto CallbackProperty(std::function<void(Args...)> C::*field, const char* name) {
    // The pair holds the getter first and the setter second, which callers pass on as .first and
    // .second. Both lambdas capture the member pointer by value, so they stay valid after this
    // function returns.
    return std::make_pair(
        [field](const C& self) {
            // target gives null unless the stored callable has exactly the named type. For a
            // std::function<void(int)> field it looks for ScriptCallbackCall<int>, which is also
            // what the setter below stores. The word template is needed because the type of the
            // field depends on a template parameter.
            const auto* call = (self.*field).template target<ScriptCallbackCall<Args...>>();
            // Hands back a copy of the stored function, or an empty one when the field is unset or
            // holds some other callable.
            return call != nullptr ? call->function : ScriptFunction();
        },
        [field, name](C& self, ScriptFunction function) {
            // The widget itself becomes the owner, so the callback stops running once that widget
            // is gone. Assigning an empty function clears the field.
            self.*field = ScriptCallback<Args...>(self, std::move(function), name);
        });
}

// Builds a getter and setter pair for a field that refers to another object through a Ref. Scripts
// deal in plain pointers: reading resolves the Ref, which can give null, and writing stores a new
// Ref made from the pointer. The property therefore does not expose the Ref type itself.
template <typename C, typename E>
auto RefProperty(engine::Ref<E> C::*field) {
    return std::make_pair([field](const C& self) { return (self.*field).Get(); },
                          [field](C& self, E* value) { self.*field = engine::Ref<E>(value); });
}

void BindProgressBar(engine::lua::Binder& binder) {
    using P = UIProgressBar;
    // Each pair is stored in a local first, because Property takes the getter and the setter as
    // separate arguments.
    auto foreground = RefProperty(&P::Foreground);
    auto background = RefProperty(&P::Background);
    auto caption = RefProperty(&P::TextValue);
    // Writing Value goes through SetValue, while RawValue is bound as a plain member, so an
    // assignment to it bypasses that setter. The string Offest has the same spelling as the C++
    // member, and scripts must use it as it stands.
    binder.Class<P>("UIProgressBar")
        .Base<Component>()
        .Property("Value", &P::Value, &P::SetValue)
        .Property("RawValue", &P::RawValue)
        .Property("Offest", &P::Offest)
        .Property(
            "Type", [](const P& self) { return static_cast<int>(self.Type); },
            [](P& self, int type) {
                // Scripts see the type as a number. Only 0 to 3 are cast to the enum; a value such
                // as -1 or 4 leaves the current type unchanged and raises no error. An enumerator
                // added with a higher value would need this limit raised too.
                if (type >= 0 && type <= 3) self.Type = static_cast<P::ProgressBarType>(type);
            })
        .Property("FrontGroundFillBackGround", &P::FrontGroundFillBackGround)
        .Property("AutoSetPivot", &P::AutoSetPivot)
        .Property("AutoSetAnchor", &P::AutoSetAnchor)
        .Property("Foreground", foreground.first, foreground.second)
        .Property("Background", background.first, background.second)
        .Property("TextValue", caption.first, caption.second)
        .Method("ChangeValueToText", &P::ChangeValueToText)
        .Method("TweenToValue", &P::TweenToValue);
}

// Exposes the number widget, with its easing shown to scripts as an integer because the property
// casts to and from the enum.
void BindScrollNumber(engine::lua::Binder& binder) {
    using N = UIScrollNumber;
    binder.Class<N>("UIScrollNumber")
        .Base<Component>()
        .Property("count", &N::count)
        .Property("time", &N::time)
        .Property(
            "ease", [](const N& self) { return static_cast<int>(self.ease); },
            [](N& self, int ease) { self.ease = static_cast<engine::Ease>(ease); })
        .Method("Play",
                [](N& self, const std::string& result, ScriptFunction callback) {
                    // The callback takes no arguments, hence the empty template list. Given an
                    // empty script function, Play still runs and receives an empty std::function.
                    // The name "Play" is what gets reported with the outcome of the callback.
                    self.Play(result, ScriptCallback<>(self, std::move(callback), "Play"));
                })
        .Method("Clear", &N::Clear);
}

// Registers the padding type, the common layout class and then the four concrete layouts. These
// four name UILayout as their base, so callbacks, data count and padding are bound once there, and
// each of them adds just its own spacing, cell size and limit fields.
void BindLayouts(engine::lua::Binder& binder) {
    binder.Class<RectOffset>("RectOffset")
        .Constructor<>()
        .Constructor([](int left, int right, int top, int bottom) {
            // The order is left, right, top, bottom, the same as in SetPadding below. All four are
            // ints, so a swapped pair would compile unnoticed.
            return RectOffset{left, right, top, bottom};
        })
        .Property("left", &RectOffset::left)
        .Property("right", &RectOffset::right)
        .Property("top", &RectOffset::top)
        .Property("bottom", &RectOffset::bottom);
    // The string given here labels the reports of the callback's calls. It is separate from the
    // property name registered below, so a rename has to change both to keep them equal.
    auto onCreate = CallbackProperty(&UILayout::onCreate, "onCreate");
    auto onUpdate = CallbackProperty(&UILayout::onUpdate, "onUpdate");
    // Assigning DataCount runs SetDataCountOnly, while calling SetDataCount runs a different host
    // method. A script's layout.DataCount = 5 and layout:SetDataCount(5) are therefore not the
    // same call.
    binder.Class<UILayout>("UILayout")
        .Base<Component>()
        .Property("onCreate", onCreate.first, onCreate.second)
        .Property("onUpdate", onUpdate.first, onUpdate.second)
        .Property("DataCount", &UILayout::DataCount, &UILayout::SetDataCountOnly)
        .Property("ItemRenderer", &UILayout::ItemRenderer, &UILayout::SetItemRenderer)
        // A copy: scripts change a margin by assigning the whole padding back.
        .Property("padding", &UILayout::padding)
        .Method("InvalidateRender", &UILayout::InvalidateRender)
        .Method("InvalidateData", &UILayout::InvalidateData)
        .Method("SetDataCount", &UILayout::SetDataCount)
        .Method("Refresh", &UILayout::Refresh)
        .Method("Rebuild", &UILayout::Rebuild)
        .Method("Clear", &UILayout::Clear)
        .Method("InvalidateBounds", &UILayout::InvalidateBounds)
        .Method("SetPadding", [](UILayout& self, int left, int right, int top, int bottom) {
            // Replaces all four margins at once, which spares scripts from reading the padding,
            // changing it and assigning it back. Only the field is set: this lambda calls neither
            // InvalidateRender nor Refresh.
            self.padding = {left, right, top, bottom};
        });
    binder.Class<UILayoutVertical>("UILayoutVertical")
        .Base<UILayout>()
        .Property("spacing", &UILayoutVertical::spacing)
        .Property("cellHeight", &UILayoutVertical::cellHeight);
    binder.Class<UILayoutHorizontal>("UILayoutHorizontal")
        .Base<UILayout>()
        .Property("spacing", &UILayoutHorizontal::spacing)
        .Property("cellWidth", &UILayoutHorizontal::cellWidth);
    // The tiled layouts have both a cell width and a cell height, where the plain ones bind just
    // one of them. The limit is columnLimit here and rowLimit in the horizontal variant.
    binder.Class<UILayoutVerticalTiled>("UILayoutVerticalTiled")
        .Base<UILayout>()
        .Property("spacing", &UILayoutVerticalTiled::spacing)
        .Property("cellWidth", &UILayoutVerticalTiled::cellWidth)
        .Property("cellHeight", &UILayoutVerticalTiled::cellHeight)
        .Property("columnLimit", &UILayoutVerticalTiled::columnLimit);
    binder.Class<UILayoutHorizontalTiled>("UILayoutHorizontalTiled")
        .Base<UILayout>()
        .Property("spacing", &UILayoutHorizontalTiled::spacing)
        .Property("cellWidth", &UILayoutHorizontalTiled::cellWidth)
        .Property("cellHeight", &UILayoutHorizontalTiled::cellHeight)
        .Property("rowLimit", &UILayoutHorizontalTiled::rowLimit);
}

// Registers the paging, scrolling, content size, item and endless scroller components. The page
// callbacks go through CallbackProperty because their fields are std::function members, whereas
// the item renderer's handlers are bound straight to its members.
void BindLists(engine::lua::Binder& binder) {
    using S = UIScrollPage;
    // No parameter types are spelled out for these three: the template deduces them from each
    // field's std::function type, so a change to a field's signature carries through to its
    // wrapper.
    auto onBegin = CallbackProperty(&S::onBegin, "onBegin");
    auto onEnd = CallbackProperty(&S::onEnd, "onEnd");
    auto onFinish = CallbackProperty(&S::onFinish, "onFinish");
    // The two drag methods take the event data by reference, so a script that calls them itself
    // has to supply a pointer event object.
    binder.Class<S>("UIScrollPage")
        .Base<Component>()
        .Property("currentPage", &S::currentPage)
        .Property("nextPageThreshold", &S::nextPageThreshold)
        .Property("springStrength", &S::springStrength)
        .Property("offset", &S::offset)
        .Property("isAbsolute", &S::isAbsolute)
        .Property("onBegin", onBegin.first, onBegin.second)
        .Property("onEnd", onEnd.first, onEnd.second)
        .Property("onFinish", onFinish.first, onFinish.second)
        .Method("MoveToPage", &S::MoveToPage)
        .Method("OnBeginDrag", [](S& self, engine::PointerEventData& data) { self.OnBeginDrag(data); })
        .Method("OnEndDrag", [](S& self, engine::PointerEventData& data) { self.OnEndDrag(data); });
    // The base named here is the engine's ScrollView and not Component, so this entry adds only
    // SetPosition of its own.
    binder.Class<UIScrollRect>("UIScrollRect")
        .Base<engine::ScrollView>()
        .Method("SetPosition", &UIScrollRect::SetPosition);
    using C = UIContentSize;
    auto target = RefProperty(&C::targetRect);
    auto start = RefProperty(&C::startRect);
    // Strings such as heigthOffset, firstHight and Caculate match the spelling of the C++ members.
    // Scripts look entries up by these strings, so changing one breaks every script that uses the
    // old form.
    binder.Class<C>("UIContentSize")
        .Base<Component>()
        .Property("targetRect", target.first, target.second)
        .Property("startRect", start.first, start.second)
        .Property("heigthOffset", &C::heigthOffset)
        .Property("widthOffset", &C::widthOffset)
        .Property("elideWidth", &C::elideWidth)
        .Property("firstHight", &C::firstHight)
        .Property("elideFirst", &C::elideFirst)
        .Method("AddRect", &C::AddRect)
        .Method("Caculate", &C::Caculate)
        .Method("Resetting", &C::Resetting);
    using R = UIItemRenderer;
    // The handlers are bound without the ScriptCallback wrapper, so a read returns the member
    // itself and the owner check of ScriptCallbackCall plays no part in them.
    binder.Class<R>("UIItemRenderer")
        .Base<Component>()
        .Property("eventHandler", &R::eventHandler)
        .Property("onStart", &R::onStart)
        .Property("onCommit", &R::onCommit)
        .Property("onDestroy", &R::onDestroy)
        .Property(
            "Data",
            [](const R& self) {
                // Data is stored as a std::any. The pointer form of any_cast gives null on a
                // different type instead of throwing, so data that host code set as some other C++
                // type does not raise an error here.
                const auto* value = std::any_cast<engine::lua::ScriptValue>(&self.Data());
                // Reads as an empty script value when the stored data is not a script value,
                // including when nothing has been stored.
                return value != nullptr ? *value : engine::lua::ScriptValue();
            },
            [](R& self, engine::lua::ScriptValue value) { self.SetData(std::move(value)); });
    binder.Class<UIInfiniteScroller>("UIInfiniteScroller")
        .Base<Component>()
        .Property("speed", &UIInfiniteScroller::speed)
        .Method("Play", &UIInfiniteScroller::Play)
        .Method("Stop", &UIInfiniteScroller::Stop);
}

// Registers the dropdown control and the component that manages its options. The first builds on
// the engine's Dropdown, while the second is a Component that refers to a dropdown through its
// mDropdown field.
void BindDropdowns(engine::lua::Binder& binder) {
    binder.Class<MolvarDropdown>("MolvarDropdown")
        .Base<engine::Dropdown>()
        .Property("count", &MolvarDropdown::count)
        .Property("brocast", &MolvarDropdown::brocast);
    // mDropdown is a Ref, so it needs the getter and setter pair to be readable and assignable
    // from scripts as a plain pointer.
    auto dropdown = RefProperty(&UIDropdown::mDropdown);
    binder.Class<UIDropdown>("UIDropdown")
        .Base<Component>()
        .Property("mDropdown", dropdown.first, dropdown.second)
        .Property("func", &UIDropdown::func)
        .Method("AddOption",
                [](UIDropdown& self, const std::string& text, std::optional<engine::Sprite*> sprite) {
                    // An omitted sprite and an explicit null are treated alike from here on.
                    engine::Sprite* given = sprite.value_or(nullptr);
                    // Unless the sprite is present and alive, the option is still added, with its
                    // text and a null sprite. A live one is passed on as a shared pointer, cast
                    // back to Sprite after Share.
                    self.AddOption(text, given != nullptr && given->IsAlive()
                                             ? std::static_pointer_cast<engine::Sprite>(given->Share())
                                             : nullptr);
                })
        .Method("RemoveOption", &UIDropdown::RemoveOption)
        .Method("Clear", &UIDropdown::Clear)
        .Method("Refresh", &UIDropdown::Refresh)
        .Method("AddEvent", [](UIDropdown& self, ScriptFunction function,
                               ScriptFunction brocast) { self.AddEvent(std::move(function), std::move(brocast)); })
        .Method("ShowDropItem", &UIDropdown::ShowDropItem);
}

// Collects the remaining components, most of them short lists of members bound directly. It also
// runs BindDropdowns, so BindWidgets does not call that one itself.
void BindSmallWidgets(engine::lua::Binder& binder) {
    BindDropdowns(binder);
    using D = UIDelayCall;
    // Get accepts a screen object or any component, chosen by the type of the argument, and
    // returns what the matching host overload gives.
    binder.Class<D>("UIDelayCall")
        .Base<Component>()
        .Static("Get", [](ScreenObject* object) { return D::Get(object); })
        .Static("Get", [](Component* component) { return D::Get(component); })
        .Property("onFinish", &D::onFinish)
        .Property("delayTime", &D::delayTime)
        .Property("data", &D::data);
    // Both references of the follower can be replaced by a script, including mTrans, because each
    // gets a setter as well as a getter.
    auto follow = RefProperty(&UIFollower::follow);
    auto own = RefProperty(&UIFollower::mTrans);
    binder.Class<UIFollower>("UIFollower")
        .Base<Component>()
        .Property("follow", follow.first, follow.second)
        .Property("offset", &UIFollower::offset)
        .Property("mTrans", own.first, own.second);
    // The width can be reached in two ways: OutlineWidth is the plain member, and Setwidth is a
    // host method. Assigning the member does not go through the method.
    binder.Class<OutlineEx>("OutlineEx")
        .Base<Component>()
        .Property("OutlineColor", &OutlineEx::OutlineColor)
        .Property("OutlineWidth", &OutlineEx::OutlineWidth)
        .Method("Setwidth", &OutlineEx::Setwidth);
    using Card = UIScrapeImage;
    // The pointer methods need an event object from the caller, as on UIScrollPage, while Reset
    // takes no arguments.
    binder.Class<Card>("UIScrapeImage")
        .Base<Component>()
        .Property("padding", &Card::padding)
        .Property("radius", &Card::radius)
        .Property("percent", &Card::percent)
        .Property("onStart", &Card::onStart)
        .Property("onFinish", &Card::onFinish)
        .Method("Reset", &Card::Reset)
        .Method("OnPointerDown", [](Card& self, engine::PointerEventData& data) { self.OnPointerDown(data); })
        .Method("OnPointerUp", [](Card& self, engine::PointerEventData& data) { self.OnPointerUp(data); });
    using M = UIMeshPolygon;
    binder.Class<M>("UIMeshPolygon")
        .Base<engine::Graphic>()
        .Property("fill", &M::fill)
        .Property("thickness", &M::thickness)
        .Property("sides", &M::sides)
        .Property("rotation", &M::rotation)
        .Property("VerticesDistances", &M::VerticesDistances)
        .Method("DrawPolygon",
                [](M& self, int sides, std::optional<std::vector<float>> distances, std::optional<float> degrees) {
                    // Picks the host overload by which arguments are present, so the host's own
                    // defaults apply to the rest. DrawPolygon(5) passes only the side count, and
                    // adding a distance list passes two arguments, or three with degrees. Degrees
                    // count only together with distances: sides 5, no distances and 30 degrees
                    // still ends in DrawPolygon(5). The list is moved out of the optional, which
                    // is not used afterwards.
                    if (!distances)
                        self.DrawPolygon(sides);
                    else if (!degrees)
                        self.DrawPolygon(sides, std::move(*distances));
                    else
                        self.DrawPolygon(sides, std::move(*distances), *degrees);
                });
}

} // namespace

// The entry point for all widget bindings; the helpers and callback templates above are private to
// this source file. A new widget group becomes visible to scripts only when its helper is called
// from here or from one of these helpers, as the dropdowns are.
void BindWidgets(engine::lua::Binder& binder) {
    BindProgressBar(binder);
    BindScrollNumber(binder);
    BindLayouts(binder);
    BindLists(binder);
    BindSmallWidgets(binder);
}

} // namespace skiff::host::bindings
