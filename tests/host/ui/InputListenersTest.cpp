// The input listeners driven through the real event system on a manual clock of 1/8 s frames, with their
// script functions in a live Lua state: long-press repeats and limits, short against long clicks at the
// exact interval, drags handed to a scroll view, press mode with and without a pick, the control order of
// UIComListener, LuaListener clicks, and the release of every script function when the object goes.
#include "engine/input/InputEvents.h"
#include "engine/io/Log.h"
#include "engine/lua/Convert.h"
#include "engine/lua/LuaState.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Toggle.h"
#include "host/scripting/bindings/HostBindings.h"
#include "support/Harness.h"
#include "support/ScriptProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace skiff::host {
namespace {

using engine::RawInputEvent;
using engine::ScreenObject;
using engine::Vector2;
using Type = RawInputEvent::Type;

// Scripts attach listeners to the scene's objects, input is queued and frames are run, and what
// the script functions noted is compared with an expected string. The usual path runs from Pointer
// or Frame into the event queue, through the harness frame that delivers it to the listener's Lua
// function and note, and ends in Calls. The constructor builds the same scene for each case, while
// within a case the listeners keep their settings from one press to the next. Calls gives just the
// notes since it was last read, so a stray note spoils the next comparison.
class InputListenersTest : public ::testing::Test, public test::ScriptProbe {
protected:
    // Screen points: the button sits at the centre (360, 640), 200 x 100; the list's view is 400 x 400 at
    // (360, 240) (screen y 40..440), its content 1000 high from the view's top, the first item at its top.
    InputListenersTest() {
        RegisterHostBindings(lua);
        root = &world.CreateObject("UIRoot", nullptr, engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        root->AddComponent<engine::GraphicRaycaster>();
        button = &Box("Button", root, {0, 0}, {200, 100});
        ScreenObject& view = Box("List", root, {0, -400}, {400, 400});
        scroll = &view.AddComponent<engine::ScrollView>();
        scroll->horizontal = false;
        // Without inertia, and without a pull back to the bounds, the content's y is just the
        // distance the finger dragged, so the cases can compare exact numbers.
        scroll->inertia = false;
        scroll->movementType = engine::ScrollView::MovementType::Unrestricted;
        ScreenObject& content = Box("Content", &view, {0, 0}, {0, 1000}, false);
        engine::RectTransform* rect = content.GetRectTransform();
        // Both anchors lie on the view's top edge and span its width, so the size delta of 0 means
        // 400 wide and that of 1000 is the height itself. With the pivot on the same edge, a
        // content y of 70 puts its top 70 above the view's.
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({1, 1});
        rect->SetPivot({0.5f, 1});
        rect->SetAnchoredPosition({0, 0});
        scroll->content = engine::Ref<engine::RectTransform>(rect);
        item = &Box("Item", &content, {0, -50}, {400, 100});
        item->GetRectTransform()->SetAnchorMin({0.5f, 1});
        item->GetRectTransform()->SetAnchorMax({0.5f, 1});
        Global("button", button);
        Global("item", item);
        Global("scroll", scroll);
        // note keeps the order of the calls; the expected strings are these notes joined by
        // spaces.
        Run("calls = {}\n"
            "function note(text) calls[#calls + 1] = text end\n");
        harness.RunFrames(1);
    }

    ScreenObject& Box(const std::string& name, ScreenObject* parent, Vector2 centre, Vector2 size, bool image = true) {
        ScreenObject& object = world.CreateObject(name, parent, engine::TransformKind::Rect);
        object.GetRectTransform()->SetAnchoredPosition(centre);
        object.GetRectTransform()->SetSizeDelta(size);
        if (image) object.AddComponent<engine::Image>();
        return object;
    }

    // Hands this fixture's Lua state to the ScriptProbe base. The constructor's body can already
    // use Global and Run, since lua is built by then.
    engine::lua::LuaState& ProbedState() override { return lua; }
    // ::testing::Test has a Run of its own.
    using test::ScriptProbe::Run;

    // Queues the event without running a frame. Several pushes before one RunFrames therefore
    // arrive in the same frame, in their order.
    void Pointer(Type type, Vector2 at) {
        engine::InputEvents::Of(harness.GetApp()).Push(RawInputEvent::Pointer(type, at));
    }
    // One frame, with the pointer event given first.
    void Frame(Type type, Vector2 at) {
        Pointer(type, at);
        harness.RunFrames(1);
    }

    // Declared first, so it captures messages from before the harness is built until after it is
    // gone.
    engine::LogCapture log;
    testing::Harness harness{0.125f};
    engine::World& world = harness.GetWorld();
    // Declared after the harness and so destroyed before it: the Lua state closes while the world
    // still stands.
    engine::lua::LuaState lua;
    ScreenObject* root = nullptr;
    ScreenObject* button = nullptr;
    ScreenObject* item = nullptr;
    engine::ScrollView* scroll = nullptr;
};

constexpr Vector2 BUTTON{360, 640};
// The item's centre while the list is unscrolled: the view's top at 440 less 50. Scrolling by n
// moves it to 390 + n.
constexpr Vector2 ITEM{360, 390};

// One listener serves the whole table, so a setup has to give both maxTimes and executenow, or the
// row before shows through. The row that clears LongPress stands last because no setup puts the
// function back.
TEST_F(InputListenersTest, PointerListenerRepeatsLongPressEachIntervalUpToItsLimit) {
    Run("listener = PointerListener.Get(button, 'd')\n"
        "listener.PointerDown = function(object, event, data) note('down:' .. object.name .. ':' .. data) end\n"
        "listener.PointerUp = function(object, event, data) note('up:' .. data) end\n"
        "listener.LongPress = function(object, data) note('long') end\n"
        "listener.NoticeFunc = function(data) note('notice:' .. data) end\n"
        "listener.interval = 0.25\n");
    struct Case {
        const char* what;
        const char* setup;
        int framesHeld;
        const char* calls;
    };
    // Frames are 1/8 s: with an interval of 1/4 s a repeat comes on the third frame after the last (the
    // second is exactly one interval, not more).
    const Case cases[] = {
        {"no limit: a call every interval until release", "listener.maxTimes = 0; listener.executenow = false", 9,
         "down:Button:d long long long up:d"},
        {"executenow with a limit of one: the press's call, then the notice, then quiet",
         "listener.maxTimes = 1; listener.executenow = true", 9, "down:Button:d long notice:d up:d"},
        {"a limit of two without executenow", "listener.maxTimes = 2; listener.executenow = false", 12,
         "down:Button:d long long notice:d up:d"},
        {"released before the first interval passed", "listener.maxTimes = 0; listener.executenow = false", 2,
         "down:Button:d up:d"},
        {"without LongPress nothing repeats, whatever the rest says",
         "listener.LongPress = nil; listener.maxTimes = 3; listener.executenow = true", 9, "down:Button:d up:d"},
    };
    for (const Case& c : cases) {
        Run(c.setup);
        Frame(Type::PointerDown, BUTTON);
        // The press had a frame of its own, so these are the frames after it. Nine of them give
        // repeats at 3, 6 and 9 when there is no limit. With two, the release arrives in the third
        // frame, ahead of the repeat due there.
        harness.RunFrames(c.framesHeld);
        Frame(Type::PointerUp, BUTTON);
        // A repeat that outlived the release would leave a note in these 0.75 s and fail the
        // comparison.
        harness.RunFrames(6);
        EXPECT_EQ(Calls(), c.calls) << c.what;
    }

    Run("same = PointerListener.Get(button, 'other')");
    EXPECT_EQ(Eval("same == listener"), "true") << "one listener per object";
    EXPECT_EQ(Eval("listener.data"), "other") << "Get with data replaces it";
}

// The first call comes in the third frame after the press, at 0.375 s. Because it fails, its time
// is not recorded and the fourth frame calls again; with the time recorded, the next call would
// wait until the sixth and there would be one note.
TEST_F(InputListenersTest, AFailingLongPressIsLoggedAndNotStamped) {
    Run("listener = PointerListener.Get(button)\n"
        "listener.interval = 0.25\n"
        "listener.LongPress = function() note('long'); error('boom') end\n");
    Frame(Type::PointerDown, BUTTON);
    harness.RunFrames(4);
    // Unstamped, every frame after the first interval calls again.
    EXPECT_EQ(Calls(), "long long");
    EXPECT_TRUE(log.Contains("PointerListener 'Button' LongPress: "));
    EXPECT_TRUE(log.Contains("boom"));
    Frame(Type::PointerUp, BUTTON);
}

TEST_F(InputListenersTest, ScrollListenerTellsShortFromLongClicksAtExactlyTheInterval) {
    Run("listener = ScrollListener.Get(button)\n"
        "listener.interval = 0.25\n"
        "listener.onClick = function(object, event) note('click:' .. event.clickCount) end\n"
        "listener.onLongPress = function(object, event) note('long') end\n"
        "listener.onPointerDown = function() note('down') end\n"
        "listener.onPointerUp = function() note('up') end\n");
    struct Case {
        const char* what;
        int framesHeld;
        bool drag;
        const char* calls;
    };
    const Case cases[] = {
        {"released at once", 0, false, "down up click:1"},
        {"held exactly the interval", 2, false, "down up click:1"},
        {"held one frame longer", 3, false, "down up long"},
        {"dragged in between", 1, true, "down up"},
    };
    for (const Case& c : cases) {
        // Pushed without a frame: the first of the frames that follow delivers the press, so
        // framesHeld is the distance from press to release. Two frames are 0.25 s and still a
        // click, three are 0.375 s and a long press, and with none both events share a frame.
        Pointer(Type::PointerDown, BUTTON);
        harness.RunFrames(c.framesHeld);
        // The 40 pixels are enough to start a drag, and a press that became a drag gives neither
        // click nor long press, though its 0.125 s would be short enough for a click.
        if (c.drag) Pointer(Type::PointerMove, {BUTTON.x + 40, BUTTON.y});
        Pointer(Type::PointerUp, c.drag ? Vector2{BUTTON.x + 40, BUTTON.y} : BUTTON);
        harness.RunFrames(1);
        EXPECT_EQ(Calls(), c.calls) << c.what;
        harness.RunFrames(4); // past the double-click time
    }
}

// The listener sits on the item and takes the drag there; the list moves because the listener
// passes the events on to mScroll.
TEST_F(InputListenersTest, ScrollListenerWithAScrollViewStillScrollsTheList) {
    Run("listener = ScrollListener.Get(item, scroll)\n"
        "listener.onBeginDrag = function() note('begin') end\n"
        "listener.onDrag = function() note('drag') end\n"
        "listener.onEndDrag = function() note('end') end\n");
    // The drag begins 50 pixels up (past the threshold); the list follows from there.
    Frame(Type::PointerDown, ITEM);
    Frame(Type::PointerMove, {ITEM.x, ITEM.y + 50});
    Frame(Type::PointerMove, {ITEM.x, ITEM.y + 120});
    Frame(Type::PointerUp, {ITEM.x, ITEM.y + 120});
    EXPECT_EQ(Calls(), "begin end") << "onDrag never comes while a scroll view is set";
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 70) << "the list followed the finger";

    // Without a scroll view the drag reaches the script, in the item's parent space: the content, whose
    // top now sits 70 above the view's (screen y 510), with the item 50 below that.
    Run("listener.mScroll = nil\n"
        "listener.onDrag = function(object, event, point) note(string.format('drag:%g,%g', point.x, point.y)) end\n");
    // The item went up with the list, from 390 to 460. This single move both begins the drag and
    // delivers a drag event, whose point is 370 - 360 = 10 and 490 - 510 = -20, measured from the
    // middle of the content's top.
    Frame(Type::PointerDown, {360, 460});
    Frame(Type::PointerMove, {370, 490});
    Frame(Type::PointerUp, {370, 490});
    EXPECT_EQ(Calls(), "begin drag:10,-20 end");
    // With mScroll cleared the drag no longer reaches the view, so the content stays at 70.
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 70);
}

// The order of the three presses matters: each starts from the scroll position the one before
// left, and pick stays nil until the third, so the second shows a long press without a pick.
TEST_F(InputListenersTest, DragListenerInPressModeScrollsUntilTheItemIsPicked) {
    Run("listener = DragListener.Get(item, scroll)\n"
        "listener.onLongPress = function(object, event)\n"
        "  note('long')\n"
        "  if pick then object:GetComponent('DragListener').isLongPress = true end\n"
        "end\n"
        "listener.onDrag = function(object, event, point) note(string.format('drag:%g', point.y)) end\n"
        "listener.onEndDrag = function() note('end') end\n");
    EXPECT_EQ(Eval("listener.isOpenPress"), "true");
    // The item's centre on screen at the moment of the call: 470 after the first press, 520 after
    // the second. A press has to aim there because the item moves with the list.
    auto itemY = [this] { return 390 + scroll->content->AnchoredPosition().y; };

    // Moving before 0.3 s scrolls the list (from where the drag began), and no long press comes in that
    // press however long the finger then rests.
    Frame(Type::PointerDown, ITEM);
    Frame(Type::PointerMove, {ITEM.x, ITEM.y + 20});
    Frame(Type::PointerMove, {ITEM.x, ITEM.y + 100});
    // Six frames are 0.75 s, so a long press that the move had merely put off would show in the
    // notes.
    harness.RunFrames(6);
    Frame(Type::PointerUp, {ITEM.x, ITEM.y + 100});
    EXPECT_EQ(Calls(), "end");
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 80);

    // Holding still past 0.3 s gives exactly one long press; unpicked, a drag still scrolls.
    const float y = itemY();
    Frame(Type::PointerDown, {360, y});
    // Eight frames are 1 s, more than three intervals of 0.3 s; a long press that repeated would
    // be noted more than once.
    harness.RunFrames(8);
    Frame(Type::PointerMove, {360, y + 20});
    Frame(Type::PointerMove, {360, y + 70});
    Frame(Type::PointerUp, {360, y + 70});
    EXPECT_EQ(Calls(), "long end");
    // The 80 from the first press plus 70 - 20 = 50 from this drag.
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 130);

    // Picked from onLongPress: the drags are the item's, in its parent's space (the content, whose top is
    // at screen y 570); the list stays put, the end of the drag still reaches it and clears the pick.
    Run("pick = true");
    const float picked = itemY();
    Frame(Type::PointerDown, {360, picked});
    // Three frames are 0.375 s, the first step past 0.3 s, so onLongPress has set isLongPress
    // before the move comes. A move any sooner would scroll the list instead.
    harness.RunFrames(3);
    Frame(Type::PointerMove, {360, picked - 50});
    Frame(Type::PointerUp, {360, picked - 50});
    // The finger ends at 520 - 50 = 470, which is 100 below the content's top at 570.
    EXPECT_EQ(Calls(), "long drag:-100 end");
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 130);
    EXPECT_FALSE(scroll->IsDragging()) << "the end of the drag reached the scroll view";
    EXPECT_EQ(Eval("listener.isLongPress"), "false");
}

// Get without a scroll view leaves press mode off. The script then hears the drag from its first
// move, and the four frames of holding, 0.5 s, bring no onLongPress although it is set.
TEST_F(InputListenersTest, DragListenerWithoutPressModeForwardsEveryEvent) {
    Run("listener = DragListener.Get(button)\n"
        "for _, name in ipairs({'onPointerDown', 'onPointerUp', 'onBeginDrag', 'onEndDrag', 'onLongPress'}) do\n"
        "  listener[name] = function(object, event) note(name) end\n"
        "end\n"
        "listener.onDrag = function(object, event, point) note('onDrag') end\n"
        "DragListener.Get(item).onDrop = function(object, event) note('onDrop:' .. object.name) end\n");
    Frame(Type::PointerDown, BUTTON);
    harness.RunFrames(4);
    Frame(Type::PointerMove, {360, 500});
    Frame(Type::PointerMove, ITEM);
    // The release is over the item, so the item's listener gets the drop, between the button's
    // onPointerUp and onEndDrag. The object passed to onDrop is the one dropped on, not the one
    // dragged.
    Frame(Type::PointerUp, ITEM);
    EXPECT_EQ(Calls(), "onPointerDown onBeginDrag onDrag onDrag onPointerUp onDrop:Item onEndDrag");
}

// The controls are driven through their own setters, not by pointer events, so it does not matter
// where their boxes lie.
TEST_F(InputListenersTest, UIComListenerWiresOnlyTheFirstControlInItsOrder) {
    ScreenObject& both = Box("Both", root, {0, 400}, {100, 100});
    engine::Slider& slider = both.AddComponent<engine::Slider>();
    engine::Toggle& toggle = both.AddComponent<engine::Toggle>();
    ScreenObject& text = Box("Text", root, {0, 500}, {100, 100});
    engine::InputField& field = text.AddComponent<engine::InputField>();
    ScreenObject& choice = Box("Choice", root, {200, 500}, {100, 100});
    engine::Dropdown& dropdown = choice.AddComponent<engine::Dropdown>();
    dropdown.SetOptions({"a", "b", "c"});
    Global("both", &both);
    Global("text", &text);
    Global("choice", &choice);
    Run("UIComListener.Get(both, 'B').onChange = function(value, data) note(data .. '=' .. tostring(value)) end\n"
        "late = UIComListener.Get(text, 'T')\n"
        "late.onSubmit = function(value, data) note(data .. ' submit ' .. value) end\n"
        "UIComListener.Get(choice, 'C').onChange = function(value, data) note(data .. '=' .. value) end\n"
        "UIComListener.Get(scroll, 'S').onChange = function(value, data) note(string.format('%s=%g', data, value.y)) "
        "end\n");
    // The listeners connect to their controls when this frame starts them. By then late has its
    // onSubmit but no onChange, so the submit is heard and the text change is not.
    harness.RunFrames(1);
    Run("late.onChange = function(value) note('too late ' .. value) end");

    slider.SetValue(0.5f);
    // The toggle shares its object with the slider, which comes first in the listener's order, so
    // this change leaves no note.
    toggle.SetIsOn(false);
    field.SetText("hi");
    // Entering and leaving the field makes it submit its text, which gives "T submit hi".
    field.ActivateInputField();
    field.DeactivateInputField();
    dropdown.SetValue(2);
    scroll->SetVerticalNormalizedPosition(0);
    harness.RunFrames(1);
    EXPECT_EQ(Calls(), "B=0.5 T submit hi C=2 S=0") << "slider over toggle; text changes wired only when set at start";
}

TEST_F(InputListenersTest, LuaListenerHearsClicksOfTheEventSystem) {
    Run("clicked = LuaListener.Get(button, 'payload')\n"
        "clicked.openClickSound = false\n"
        "clicked.onClick = function(object, data, event)\n"
        "  note(object.name .. ':' .. data .. ':' .. event.position.x .. ',' .. event.position.y .. ':' .. "
        "event.clickCount)\n"
        "end\n");
    Frame(Type::PointerDown, BUTTON);
    Frame(Type::PointerUp, BUTTON);
    // Nothing lies at screen y 1000, so this second press and release must add no note.
    Frame(Type::PointerDown, {360, 1000});
    Frame(Type::PointerUp, {360, 1000});
    EXPECT_EQ(Calls(), "Button:payload:360,640:1");

    // A function set later replaces the one before from the next click on.
    Run("clicked.onClick = function() error('broken click') end");
    Frame(Type::PointerDown, BUTTON);
    Frame(Type::PointerUp, BUTTON);
    EXPECT_TRUE(log.Contains("broken click")) << "a script error in a click is logged, not lost";
}

TEST_F(InputListenersTest, EveryFormOfGetAttachesOneListenerPerObject) {
    Run("o = ScreenObject.New('Holder', nil, true)\n"
        "view = o:AddComponent('ScrollView')\n");
    struct Case {
        const char* expression;
        const char* expected;
    };
    // The rows run in order on one object. isOpenPress has to be read as false before the row that
    // passes the view, and the row after that finds mScroll still set although its own Get names
    // none. The 14 is 7 twice: Get without data keeps the data already there.
    const Case cases[] = {
        {"DragListener.Get(o) == DragListener.Get(o.transform)", "true"},
        {"DragListener.Get(view).isOpenPress", "false"},
        {"DragListener.Get(o, view).isOpenPress", "true"},
        {"DragListener.Get(o).mScroll == view", "true"},
        {"ScrollListener.Get(o.transform, view).mScroll == view", "true"},
        {"PointerListener.Get(o, 7).data + PointerListener.Get(view).data", "14"},
        {"PointerListener.Get(o.transform, 'kept').data", "kept"},
        {"UIComListener.Get(view, 'u').data", "u"},
        // The intervals are 32-bit floats.
        {"string.format('%g %d', PointerListener.Get(o).interval, PointerListener.Get(o).maxTimes)", "0.2 0"},
        {"string.format('%g', ScrollListener.Get(o).interval)", "0.1"},
        {"string.format('%g', DragListener.Get(o).interval)", "0.3"},
        {"PointerEventData.New().pointerId", "-1"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

// No frame runs and nothing is queued; the script builds the event and calls the handlers itself.
// The listener passes the drag from 300 to 340 on to its scroll view, 40 units of scrolling.
// onEndDrag is not set, so the end leaves no note.
TEST_F(InputListenersTest, HandlersCalledFromScriptsActAsDeliveredEvents) {
    Run("listener = ScrollListener.Get(item, scroll)\n"
        "listener.onBeginDrag = function(object, event) note('begin:' .. event.position.y) end\n"
        "local event = PointerEventData.New()\n"
        "event.position = Vector2.New(360, 300)\n"
        "listener:OnBeginDrag(event)\n"
        "event.position = Vector2.New(360, 340)\n"
        "listener:OnDrag(event)\n"
        "listener:OnEndDrag(event)\n");
    EXPECT_EQ(Calls(), "begin:300");
    EXPECT_FLOAT_EQ(scroll->content->AnchoredPosition().y, 40) << "the scripted drag moved the list";
}

// held has weak values, so it counts the functions without keeping them alive. PointerListener
// gives 4, DragListener and ScrollListener 7 each and UIComListener 3, one of them its data, which
// makes 21.
TEST_F(InputListenersTest, DestroyingTheObjectReleasesEveryScriptFunctionOfItsListeners) {
    // The listeners are locals of this chunk, so once it has run no Lua variable refers to them,
    // and the functions live through the host's side.
    Run("held = setmetatable({}, {__mode = 'v'})\n"
        "local function keep(f) held[#held + 1] = f; return f end\n"
        "local p = PointerListener.Get(button, {})\n"
        "for _, n in ipairs({'PointerDown', 'PointerUp', 'LongPress', 'NoticeFunc'}) do p[n] = keep(function() end) "
        "end\n"
        "local d = DragListener.Get(button)\n"
        "for _, n in ipairs({'onBeginDrag', 'onDrag', 'onEndDrag', 'onDrop', 'onPointerDown', 'onPointerUp', "
        "'onLongPress'}) do d[n] = keep(function() end) end\n"
        "local s = ScrollListener.Get(button)\n"
        "for _, n in ipairs({'onBeginDrag', 'onDrag', 'onEndDrag', 'onPointerDown', 'onPointerUp', 'onClick', "
        "'onLongPress'}) do s[n] = keep(function() end) end\n"
        "local u = UIComListener.Get(button, keep(function() end))\n"
        "u.onChange = keep(function() end); u.onSubmit = keep(function() end)\n"
        "collectgarbage(); collectgarbage()\n");
    EXPECT_EQ(Eval("#held"), "21") << "held by the listeners while the object lives";
    world.Destroy(*button);
    // The Lua global button is still set here, so the functions have to go with the object itself
    // and not with its Lua handle.
    harness.RunFrames(1);
    // Counted with pairs because # is unreliable once a table has gaps. The collection runs twice
    // because Lua frees an object with a finaliser in a later cycle than the one that runs it.
    Run("collectgarbage(); collectgarbage(); alive = 0; for _ in pairs(held) do alive = alive + 1 end");
    EXPECT_EQ(Eval("alive"), "0");
}

} // namespace
} // namespace skiff::host
