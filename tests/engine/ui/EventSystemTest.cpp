// The event system: which object hears a press, release, click, drag, drop and scroll, the pointer record
// it gets, the drag threshold, selection with keys and text, and handlers that destroy their object.
#include "engine/ui/EventSystem.h"
#include "engine/input/InputEvents.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

using Type = RawInputEvent::Type;
using List = std::vector<std::string>;

// Records every event it hears as "Name:event", with the record's details where a test needs them.
class Recorder : public Component,
                 public IPointerDownHandler,
                 public IPointerUpHandler,
                 public IPointerClickHandler,
                 public IBeginDragHandler,
                 public IDragHandler,
                 public IEndDragHandler,
                 public IDropHandler,
                 public IScrollHandler {
    SKIFF_COMPONENT(Recorder)
public:
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override {
        // The click count becomes part of the name, so a test can tell "click1" from "click2" by
        // comparing strings.
        Note("click" + std::to_string(e.clickCount), e);
        // Must stay the last statement: it destroys this recorder along with its object, so no
        // member may be touched afterwards. The note is already in the fixture's list, which
        // outlives it.
        if (destroyOnClick) GetWorld().DestroyImmediate(GetScreenObject());
    }
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
    void OnDrop(PointerEventData& e) override { Note("drop", e); }
    // The wheel's y is cut to a whole number for the name, so a delta of -2 reads "scroll-2".
    void OnScroll(PointerEventData& e) override { Note("scroll" + std::to_string(int(e.scrollDelta.y)), e); }

    // All recorders of a test write to one shared list, which keeps the order of events between
    // different objects, such as a drop on one before the end of the drag on another.
    void Note(const std::string& what, PointerEventData& e) {
        log->push_back(GetScreenObject().Name() + ":" + what);
        // A copy, so that a test can still read the record after the frame that delivered it.
        last = e;
    }
    // Null until the fixture's Add sets it, which has to happen before the first event arrives.
    List* log = nullptr;
    PointerEventData last;
    bool destroyOnClick = false;
};

// Only clicks: a press on a child without a press handler climbs to it.
class ClickOnly : public Component, public IPointerClickHandler {
    SKIFF_COMPONENT(ClickOnly)
public:
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    int clicks = 0;
};

// Selection, keys and text all come through the one select handler interface. They go to a log of
// its own, so the recorder on the same object does not mix its pointer events in.
class Typist : public Component, public ISelectHandler {
    SKIFF_COMPONENT(Typist)
public:
    void OnSelect() override { log.push_back("select"); }
    void OnDeselect(ScreenObject*) override { log.push_back("deselect"); }
    void OnKeyDown(KeyCode key) override { log.push_back("key " + std::string(KeyName(key))); }
    void OnTextInput(const std::string& text) override { log.push_back("text " + text); }
    List log;
};

// Three recorders share one canvas: Back fills the 720 x 1280 screen, with Left and Right on top
// of it as later siblings. Tests queue pointer events with Send and compare what Frame returns.
// Back shows up in a log when nothing in front of it took the press.
class EventSystemTest : public ::testing::Test {
protected:
    EventSystemTest() {
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        back = &Add("Back", root, {0, 0}, {720, 1280});
        left = &Add("Left", root, {-200, 0}, {200, 200});
        right = &Add("Right", root, {200, 0}, {200, 200});
        harness.RunFrames(1);
    }

    Recorder& Add(const std::string& name, ScreenObject* parent, Vector2 centre, Vector2 size) {
        ScreenObject& object = world.CreateObject(name, parent, TransformKind::Rect);
        object.GetRectTransform()->SetAnchoredPosition(centre);
        object.GetRectTransform()->SetSizeDelta(size);
        // The recorder draws nothing, so the image is what lets the raycaster find the object.
        object.AddComponent<Image>();
        Recorder& recorder = object.AddComponent<Recorder>();
        recorder.log = &log;
        return recorder;
    }

    // Screen points: the left square is centred at (160, 640), the right one at (560, 640).
    void Send(Type type, Vector2 at, int pointer = -1) {
        InputEvents::Of(harness.GetApp()).Push(RawInputEvent::Pointer(type, at, pointer));
    }
    // The list is emptied first, so the result holds just what this frame delivered, including
    // everything queued since the last one.
    List Frame() {
        log.clear();
        harness.RunFrames(1);
        return log;
    }

    // Declared before world, which is initialised from it.
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* root = nullptr;
    Recorder* back = nullptr;
    Recorder* left = nullptr;
    Recorder* right = nullptr;
    List log;
};

// Every gesture is queued whole and played in a single frame, so the lists also show that events
// sharing a frame are handled one by one in the order they were pushed.
TEST_F(EventSystemTest, GesturesReachTheTopmostTargetInTheirOrder) {
    struct Gesture {
        const char* what;
        std::vector<std::pair<Type, Vector2>> events;
        List heard;
    };
    // The threshold lies between the 9 pixels that still click and the 15 that begin a drag. The
    // move that crosses it sends both begin and drag, so two moves give one begin and two drags. A
    // release far from the press does the same without any move event. At the end the pressed
    // object hears up, the object under the pointer gets the drop, and the dragged one hears end
    // last.
    const Gesture gestures[] = {
        {"a tap is press, release, click",
         {{Type::PointerDown, {160, 640}}, {Type::PointerUp, {160, 640}}},
         {"Left:down", "Left:up", "Left:click1"}},
        {"moving less than the threshold is still a click",
         {{Type::PointerDown, {160, 640}}, {Type::PointerMove, {169, 640}}, {Type::PointerUp, {169, 640}}},
         {"Left:down", "Left:up", "Left:click1"}},
        {"a drag past the threshold ends in a drop, not a click",
         {{Type::PointerDown, {160, 640}},
          {Type::PointerMove, {175, 640}},
          {Type::PointerMove, {560, 640}},
          {Type::PointerUp, {560, 640}}},
         {"Left:down", "Left:begin", "Left:drag", "Left:drag", "Left:up", "Right:drop", "Left:end"}},
        {"a release on another object is no click",
         {{Type::PointerDown, {160, 640}}, {Type::PointerUp, {560, 645}}},
         {"Left:down", "Left:begin", "Left:drag", "Left:up", "Right:drop", "Left:end"}},
        {"a release without a press is nothing", {{Type::PointerUp, {160, 640}}}, {}},
        {"moving without a press is nothing", {{Type::PointerMove, {170, 640}}}, {}},
        {"the wheel scrolls what is under the pointer", {}, {"Right:scroll-2"}},
    };
    for (const Gesture& gesture : gestures) {
        for (const auto& [type, at] : gesture.events) Send(type, at);
        // An empty event list marks the wheel case, which Send cannot express because it builds
        // pointer events.
        if (gesture.events.empty()) InputEvents::Of(harness.GetApp()).Push(RawInputEvent::WheelAt({560, 640}, {0, -2}));
        EXPECT_EQ(Frame(), gesture.heard) << gesture.what;
        harness.RunFor(EventSystem::DOUBLE_CLICK_TIME + 0.1); // each click counts from one again
    }
}

// Uses pointer 3 for the record and the default pointer for the clicks, so the id checked cannot
// be the default by chance.
TEST_F(EventSystemTest, ThePointerRecordCarriesPositionsDeltaPointerAndClickCount) {
    Send(Type::PointerDown, {150, 630}, 3);
    Frame();
    EXPECT_EQ(left->last.pointerId, 3);
    EXPECT_EQ(left->last.pressPosition, (Vector2{150, 630}));
    EXPECT_EQ(left->last.pressEventCamera.Get(), nullptr) << "an overlay canvas has no camera";
    // The move is (30, 20), about 36 pixels, well past the drag threshold. The delta is that step,
    // while the press position has to stay at (150, 630).
    Send(Type::PointerMove, {180, 650}, 3);
    Frame();
    EXPECT_EQ(left->last.delta, (Vector2{30, 20}));
    EXPECT_EQ(left->last.position, (Vector2{180, 650}));
    EXPECT_EQ(left->last.pressPosition, (Vector2{150, 630}));
    EXPECT_TRUE(left->last.dragging);
    EXPECT_EQ(left->last.pointerPress.Get(), &left->GetScreenObject());
    EXPECT_EQ(left->last.pointerDrag.Get(), &left->GetScreenObject());
    // Ending as a drag, this gesture makes no click, so the series below starts counting from one.
    Send(Type::PointerUp, {180, 650}, 3);
    Frame();

    // Quick clicks on the same object count up; a pause or another object starts again.
    auto clickAt = [&](Vector2 at) {
        Send(Type::PointerDown, at);
        Send(Type::PointerUp, at);
        // The click comes after down and up, so it is the last entry. The tap has to hit a
        // recorder, because back() on an empty list is undefined.
        return Frame().back();
    };
    EXPECT_EQ(clickAt({160, 640}), "Left:click1");
    EXPECT_EQ(clickAt({160, 640}), "Left:click2");
    EXPECT_EQ(clickAt({160, 640}), "Left:click3");
    // No time has been waited out here, so it is the change of object that brings the count back
    // to one.
    EXPECT_EQ(clickAt({560, 640}), "Right:click1");
    // Waiting past the double click time is what makes the next click on Right count as 1 instead
    // of 2.
    harness.RunFor(EventSystem::DOUBLE_CLICK_TIME + 0.1);
    EXPECT_EQ(clickAt({560, 640}), "Right:click1");
}

// The label has an image but no handlers, and the button has a click handler but no image. The ray
// therefore hits the label, and the click has to find its way up to the parent.
TEST_F(EventSystemTest, EventsClimbToTheNearestHandlerAndSurviveDestroyedObjects) {
    ScreenObject& button = world.CreateObject("Button", root, TransformKind::Rect);
    button.GetRectTransform()->SetSizeDelta({100, 100});
    ClickOnly& clicks = button.AddComponent<ClickOnly>();
    ScreenObject& label = world.CreateObject("Label", &button, TransformKind::Rect);
    label.GetRectTransform()->SetSizeDelta({50, 50});
    label.AddComponent<Image>();
    Send(Type::PointerDown, {360, 640});
    Send(Type::PointerUp, {360, 640});
    // Neither the label nor the button writes to the shared list, so an empty list means that the
    // event went up the parents and not through to the panel behind.
    EXPECT_EQ(Frame(), List{}) << "the back panel under the button hears nothing";
    EXPECT_EQ(clicks.clicks, 1) << "the label's click climbs to the button";

    // A handler that destroys its object mid-event: the rest of the frame goes on.
    left->destroyOnClick = true;
    // Both taps share one frame, so Left is destroyed while the events for Right are still waiting
    // behind it.
    Send(Type::PointerDown, {160, 640});
    Send(Type::PointerUp, {160, 640});
    Send(Type::PointerDown, {560, 640});
    Send(Type::PointerUp, {560, 640});
    EXPECT_EQ(Frame(), (List{"Left:down", "Left:up", "Left:click1", "Right:down", "Right:up", "Right:click1"}));
    // With Left gone, the same point now hits Back. The left pointer dangles from here on and must
    // not be used again.
    Send(Type::PointerDown, {160, 640});
    EXPECT_EQ(Frame(), List{"Back:down"});
}

// The second finger's press is dropped, not kept for later: once multi-touch is back on, the next
// frame hears one Right:down, from the new press. The first finger is still down then and does not
// block it.
TEST_F(EventSystemTest, WithoutMultiTouchOnlyTheFirstFingerCounts) {
    harness.GetApp().GetDevice().SetMultiTouchEnabled(false);
    Send(Type::PointerDown, {160, 640}, 0);
    Send(Type::PointerDown, {560, 640}, 1);
    EXPECT_EQ(Frame(), List{"Left:down"});
    harness.GetApp().GetDevice().SetMultiTouchEnabled(true);
    Send(Type::PointerDown, {560, 640}, 1);
    EXPECT_EQ(Frame(), List{"Right:down"});
}

TEST_F(EventSystemTest, APressSelectsAndKeysAndTextGoToTheSelection) {
    Typist& typist = left->GetScreenObject().AddComponent<Typist>();
    InputEvents& input = InputEvents::Of(harness.GetApp());
    // Press, text and key are queued in one frame, so the press must select the object before the
    // text behind it is handed out.
    Send(Type::PointerDown, {160, 640});
    Send(Type::PointerUp, {160, 640});
    input.Push(RawInputEvent::TextInput("hi"));
    input.Push(RawInputEvent::Key(Type::KeyDown, KeyCode::Backspace));
    Frame();
    // The selection is the screen object, not the component that handles the keys.
    EXPECT_EQ(EventSystem::Of(harness.GetApp()).CurrentSelected(), &left->GetScreenObject());
    // Right has no select handler, so pressing it takes the selection away from Left. The press
    // alone does this, with no release sent, and the text and Escape queued behind it no longer
    // reach the typist.
    Send(Type::PointerDown, {560, 640});
    input.Push(RawInputEvent::TextInput("lost"));
    input.Push(RawInputEvent::Key(Type::KeyDown, KeyCode::Escape));
    Frame();
    EXPECT_EQ(typist.log, (List{"select", "text hi", "key backspace", "deselect"}));
    EXPECT_TRUE(input.BackKeyPressed()) << "Escape is the back key";
    // The flag can be read after the frame that handled the key and is cleared by the next one, so
    // callers have to poll it every frame.
    harness.RunFrames(1);
    EXPECT_FALSE(input.BackKeyPressed()) << "for one frame";
}

// Listeners hear the opposite of focus, and the app starts focused. Of true, false, false, true,
// the first and third repeat the current state, which leaves paused true and then false.
TEST_F(EventSystemTest, FocusChangesReachPauseListenersOnlyWhenTheyChange) {
    InputEvents& input = InputEvents::Of(harness.GetApp());
    std::vector<bool> paused;
    int token = input.AddPauseListener([&paused](bool value) { paused.push_back(value); });
    for (bool focused : {true, false, false, true}) input.Push(RawInputEvent::FocusChange(focused));
    // All four changes arrive in one frame and end where they began. Comparing just the final
    // state would report nothing, so each change must be checked in turn.
    harness.RunFrames(1);
    EXPECT_EQ(paused, (std::vector<bool>{true, false}));
    // After removal the focus is still tracked, but the listener's list stays at two entries.
    input.RemovePauseListener(token);
    input.Push(RawInputEvent::FocusChange(false));
    harness.RunFrames(1);
    EXPECT_EQ(paused.size(), 2u);
    EXPECT_FALSE(input.ApplicationFocused());
}

} // namespace
} // namespace skiff::engine
