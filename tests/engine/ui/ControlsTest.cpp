// The standard controls driven through the event system: toggles, input fields, dropdowns, scroll views
// and sliders, as a finger would use them.
#include "engine/input/InputEvents.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/UiTreeDump.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace skiff::engine {
namespace {

using Type = RawInputEvent::Type;

// Drives real controls with raw input and then reads their public state. The helpers queue events
// on the app's InputEvents and run frames on the harness, so a check has to come after the frames
// that deliver its events. Tests build their controls with Box under one root canvas, and their
// taps are screen points, found by adding the box centres to (360, 640). Callbacks are gathered in
// local vectors, which lets a test prove that nothing fired as well as that something did.
class ControlsTest : public ::testing::Test {
protected:
    ControlsTest() {
        root = &world.CreateObject("UIRoot", nullptr, TransformKind::Rect);
        root->AddComponent<Canvas>();
        // Without a raycaster on the canvas, presses would find no graphic under the pointer.
        root->AddComponent<GraphicRaycaster>();
        harness.RunFrames(1);
    }

    // A rectangle centred `centre` design units from its parent's centre (the screen's: (360, 640)).
    ScreenObject& Box(const std::string& name, ScreenObject* parent, Vector2 centre, Vector2 size, bool image = true) {
        // A null parent means the root canvas, so a centre of {0, 300} lands at screen (360, 940).
        // With a parent, the offset counts from that parent's centre.
        ScreenObject& object = world.CreateObject(name, parent != nullptr ? parent : root, TransformKind::Rect);
        object.GetRectTransform()->SetAnchoredPosition(centre);
        object.GetRectTransform()->SetSizeDelta(size);
        // The image gives the box a graphic that the raycaster can hit. Labels, lists and scroll
        // content pass false and so leave presses to the control around them.
        if (image) object.AddComponent<Image>();
        return object;
    }

    InputEvents& Input() { return InputEvents::Of(harness.GetApp()); }
    void Pointer(Type type, Vector2 at) { Input().Push(RawInputEvent::Pointer(type, at)); }
    void Tap(Vector2 at) {
        // Press and release are queued together and handled in order within a single frame, so a
        // whole click is over when Tap returns.
        Pointer(Type::PointerDown, at);
        Pointer(Type::PointerUp, at);
        harness.RunFrames(1);
    }
    // A drag in `steps` frames, one move a frame, released at the end unless `release` is false.
    void Drag(Vector2 from, Vector2 to, int steps, bool release = true) {
        // The press gets a frame of its own, so the first move is measured from a press that has
        // already been handled.
        Pointer(Type::PointerDown, from);
        harness.RunFrames(1);
        for (int i = 1; i <= steps; ++i) {
            // The fraction runs from 1/steps up to exactly 1, so the last move lands on the end
            // point. From 500 to 800 in 10 steps, the moves stop at 530, 560 and so on to 800.
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            Pointer(Type::PointerMove, {Lerp(from.x, to.x, t), Lerp(from.y, to.y, t)});
            harness.RunFrames(1);
        }
        // With release false the pointer stays down, which lets a test read the state in mid-drag.
        // That test must then send the PointerUp itself.
        if (release) {
            Pointer(Type::PointerUp, to);
            harness.RunFrames(1);
        }
    }

    // The harness must be declared before world, because members are initialised in declaration
    // order and world is a reference obtained from it.
    testing::Harness harness;
    World& world = harness.GetWorld();
    ScreenObject* root = nullptr;
};

// The toggle starts on, so the first tap reports false and the second true. The third comes after
// interaction is switched off and must leave value, mark and listener alone.
TEST_F(ControlsTest, AToggleFlipsOnClicksAndShowsItsMarkOnlyWhenOn) {
    ScreenObject& object = Box("Toggle", nullptr, {0, 0}, {100, 100});
    Toggle& toggle = object.AddComponent<Toggle>();
    Image& mark = Box("Checkmark", &object, {0, 0}, {50, 50}).AddComponent<Image>();
    // The mark covers the middle of the toggle, right where the taps land. Taking it out of
    // raycasts leaves the toggle's own image as the target.
    mark.SetRaycastTarget(false);
    toggle.graphic = Ref<Graphic>(&mark);
    std::vector<bool> heard;
    toggle.onValueChanged.AddListener([&heard](bool on) { heard.push_back(on); });

    Tap({360, 640});
    EXPECT_FALSE(toggle.IsOn());
    EXPECT_FALSE(mark.Enabled());
    // This tap follows the first closely on the same object, and a click in such a quick series
    // must still flip the toggle.
    Tap({360, 640});
    toggle.SetInteractable(false);
    Tap({360, 640});
    // Two entries for three taps show that the disabled one raised no event.
    EXPECT_EQ(heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mark.Enabled());
}

// Limit and caret are counted in characters, not bytes: "héllo" puts the caret at 5 although it
// takes 6 bytes in UTF-8, and "hélXYo" fills the limit of 6 with 7 bytes.
TEST_F(ControlsTest, AnInputFieldEditsAtItsCaretWithinItsLimitAndReportsTheEndOfTheEdit) {
    ScreenObject& object = Box("Input", nullptr, {0, 0}, {300, 60});
    InputField& field = object.AddComponent<InputField>();
    Text& label = Box("Text", &object, {0, 0}, {300, 60}, false).AddComponent<Text>();
    field.textComponent = Ref<Text>(&label);
    field.SetCharacterLimit(6);
    std::vector<std::string> changes, ends;
    field.onValueChanged.AddListener([&changes](const std::string& text) { changes.push_back(text); });
    field.onEndEdit.AddListener([&ends](const std::string& text) { ends.push_back(text); });

    Input().Push(RawInputEvent::TextInput("ignored"));
    harness.RunFrames(1);
    EXPECT_EQ(field.GetText(), "") << "typing reaches only a field being edited";

    Tap({360, 640});
    // The steps below type into the field, so they would mean nothing without focus and the test
    // stops here if it is missing.
    ASSERT_TRUE(field.IsFocused());
    EXPECT_TRUE(Input().TextInputWanted());
    struct Step {
        RawInputEvent event;
        const char* text;
        int caret;
    };
    // Each step starts from the text and caret the one before left, so their order matters. In
    // "\nXYZ" the line break is dropped and the four characters of "hélo" leave room for two more,
    // so X and Y go in at caret 3 and Z is lost. "full" then finds no room at all. Backspace
    // removes the character before the caret and Delete the one after it, so Backspace at 0 does
    // nothing.
    const Step steps[] = {
        {RawInputEvent::TextInput("héllo"), "héllo", 5},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::Left), "héllo", 4},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::Backspace), "hélo", 3},
        {RawInputEvent::TextInput("\nXYZ"), "hélXYo", 5},
        {RawInputEvent::TextInput("full"), "hélXYo", 5},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::Home), "hélXYo", 0},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::Delete), "élXYo", 0},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::Backspace), "élXYo", 0},
        {RawInputEvent::Key(Type::KeyDown, KeyCode::End), "élXYo", 5},
    };
    for (const Step& step : steps) {
        // One event a frame, so that text and caret can be checked after every key.
        Input().Push(step.event);
        harness.RunFrames(1);
        EXPECT_EQ(field.GetText(), step.text);
        EXPECT_EQ(field.CaretPosition(), step.caret) << step.text;
    }
    EXPECT_EQ(label.GetText(), "élXYo");
    // Nine steps give four reports. Caret moves, the refused "full" and the Backspace at the start
    // change no text and stay silent, and so does the text typed before the field had focus.
    EXPECT_EQ(changes, (std::vector<std::string>{"héllo", "hélo", "hélXYo", "élXYo"}));

    // Return ends the edit instead of adding a line, and the app stops asking for text input along
    // with it.
    Input().Push(RawInputEvent::Key(Type::KeyDown, KeyCode::Return));
    harness.RunFrames(1);
    EXPECT_FALSE(field.IsFocused());
    EXPECT_FALSE(Input().TextInputWanted());
    Tap({360, 640});
    Tap({10, 10}); // a press elsewhere ends the edit too
    // One report for Return and one for the press at (10, 10), which lies outside the field's
    // 210..510 by 610..670. The second edit typed nothing, yet its end is reported too.
    EXPECT_EQ(ends, (std::vector<std::string>{"élXYo", "élXYo"}));
}

// The dropdown is centred at (360, 940) and covers y 910..970. The list hangs directly below it
// without overlap, so a tap at 940 can only mean the dropdown itself.
TEST_F(ControlsTest, ADropdownOpensItsListAndAClickedItemBecomesTheValue) {
    ScreenObject& object = Box("Dropdown", nullptr, {0, 300}, {300, 60});
    Dropdown& dropdown = object.AddComponent<Dropdown>();
    Text& caption = Box("Label", &object, {0, 0}, {300, 60}, false).AddComponent<Text>();
    ScreenObject& list = Box("Template", &object, {0, -150}, {300, 240}, false);
    dropdown.captionText = Ref<Text>(&caption);
    dropdown.listTemplate = Ref<RectTransform>(list.GetRectTransform());
    dropdown.SetOptions({"Easy", "Normal", "Hard"});
    list.SetActive(false);
    std::vector<int> heard;
    dropdown.onValueChanged.AddListener([&heard](int value) { heard.push_back(value); });
    // The caption shows the first option straight away, before any frame has run.
    EXPECT_EQ(caption.GetText(), "Easy");

    Tap({360, 940});
    ASSERT_TRUE(dropdown.IsExpanded());
    ASSERT_EQ(dropdown.Items().size(), 3u);
    // The template object itself is switched on as the open list, so its active flag tells whether
    // the list is showing.
    EXPECT_TRUE(list.ActiveSelf());
    // The list spans y 670..910 on screen, items 40 high from its top: "Hard" is the third, 810..830.
    Tap({360, 815});
    EXPECT_FALSE(dropdown.IsExpanded());
    // The tap is 95 units below the list's top at 910, and 95 / 40 falls in the third row, which
    // is index 2.
    EXPECT_EQ(dropdown.Value(), 2);
    EXPECT_EQ(caption.GetText(), "Hard");

    Tap({360, 940});
    Tap({10, 10}); // a press outside closes the list without a choice
    harness.RunFrames(1);
    EXPECT_FALSE(dropdown.IsExpanded());
    EXPECT_FALSE(list.ActiveSelf());
    // Three options make 2 the highest index, so 7 becomes 2. That is already the value, so the
    // listener hears nothing.
    dropdown.SetValue(7);
    EXPECT_EQ(dropdown.Value(), 2) << "clamped into the options";
    // The single entry comes from the clicked item. Closing without a choice and setting the value
    // it already had add none.
    EXPECT_EQ(heard, std::vector<int>{2});
}

// References are paths from the template's root, such as "Sound/Mark", even when the component
// sits on Sound itself. In the raw string \n stays a JSON escape, so the parser turns it into a
// line break: the input field drops it, and the dropdown splits its options there.
TEST_F(ControlsTest, TemplatesSetTheControlsFieldsAndTheDumpShowsTheirValues) {
    auto parsed = Template::Parse("Form", R"({"name": "Form", "components": [{"type": "RectTransform"}],
      "children": [
        {"name": "Sound", "components": [{"type": "RectTransform"}, {"type": "Toggle", "isOn": false,
          "graphic": {"ref": "Sound/Mark"}}],
         "children": [{"name": "Mark", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"name": "Name", "components": [{"type": "RectTransform"},
          {"type": "InputField", "text": "a\nb", "characterLimit": 8, "textComponent": {"ref": "Name/Text"}}],
         "children": [{"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
        {"name": "Level", "components": [{"type": "RectTransform"},
          {"type": "Dropdown", "options": "Easy\nHard", "value": 5, "template": {"ref": "Level/List"}}],
         "children": [{"name": "List", "components": [{"type": "RectTransform"}]}]},
        {"name": "Pane", "components": [{"type": "RectTransform"},
          {"type": "ScrollView", "content": {"ref": "Pane/Content"}, "movementType": 2, "horizontal": false}],
         "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]}]})");
    // The parsed value is dereferenced next, so a failed parse has to stop the test here and show
    // its error.
    ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
    ScreenObject* form = Instantiate(world, *parsed.Value(), root);
    ASSERT_NE(form, nullptr);
    harness.RunFrames(1);

    Toggle* toggle = form->FindChild("Sound")->GetComponent<Toggle>();
    // Reading through graphic also proves that the reference was resolved to the Mark child, which
    // comes later in the template than the toggle naming it.
    EXPECT_FALSE(toggle->graphic->Enabled()) << "the mark of a toggle that starts off is hidden";
    InputField* field = form->FindChild("Name")->GetComponent<InputField>();
    EXPECT_EQ(field->GetText(), "ab") << "a template text goes through the one-line rule";
    EXPECT_EQ(field->textComponent->GetText(), "ab");
    Dropdown* dropdown = form->FindChild("Level")->GetComponent<Dropdown>();
    EXPECT_EQ(dropdown->Options(), (std::vector<std::string>{"Easy", "Hard"}));
    // Two options make 1 the highest index, so the template's 5 ends up as "Hard".
    EXPECT_EQ(dropdown->Value(), 1) << "clamped into the options";
    EXPECT_FALSE(form->FindChild("Level/List")->ActiveSelf()) << "the list waits closed";
    ScrollView* scroll = form->FindChild("Pane")->GetComponent<ScrollView>();
    // The template gives the movement type as a number, and 2 has to arrive as Clamped.
    EXPECT_EQ(scroll->movementType, ScrollView::MovementType::Clamped);
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_EQ(scroll->content.Get(), form->FindChild("Pane/Content")->GetRectTransform());

    const std::string dump = DumpUiTree(world);
    for (const char* shown : {"Sound [", "Toggle(off)", "InputField(\"ab\")", "Dropdown(1: \"Hard\")"})
        EXPECT_NE(dump.find(shown), std::string::npos) << shown << "\n" << dump;
}

// Adds a vertical scroll view to the controls fixture. Content of 1000 in a view of 400 leaves 600
// units of travel: Y() is 0 at the top and 600 at the bottom, and the normalized position is 1 -
// Y() / 600.
class ScrollViewTest : public ControlsTest {
protected:
    ScrollViewTest() {
        // A 400 x 400 view at the screen's centre (screen y 440..840) with 1000 units of content from its top.
        ScreenObject& object = Box("Scroll", nullptr, {0, 0}, {400, 400});
        scroll = &object.AddComponent<ScrollView>();
        ScreenObject& contentObject = Box("Content", &object, {0, 0}, {400, 1000}, false);
        RectTransform* rect = contentObject.GetRectTransform();
        // Anchors on the view's top edge and a pivot at the content's own top make the anchored y
        // the distance scrolled. The anchors also stretch across the width, so the size delta's x
        // must be 0 to give 400; the 400 set by Box would be added to the view's width.
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({1, 1});
        rect->SetPivot({0.5f, 1});
        rect->SetSizeDelta({0, 1000});
        rect->SetAnchoredPosition({0, 0});
        content = rect;
        scroll->content = Ref<RectTransform>(rect);
        scroll->horizontal = false;
        scroll->onValueChanged.AddListener([this](Vector2 position) { positions.push_back(position); });
        harness.RunFrames(1);
    }
    float Y() const { return content->AnchoredPosition().y; }

    ScrollView* scroll = nullptr;
    RectTransform* content = nullptr;
    std::vector<Vector2> positions;
};

TEST_F(ScrollViewTest, DragsMoveTheContentWithinTheRulesOfItsMovementType) {
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1) << "at the top";
    // With inertia off the content stays where the finger left it, so the exact positions below
    // hold after the release.
    scroll->inertia = false;
    // Moves of 30 pixels: the drag begins at the first, and the content follows the finger from there.
    Drag({360, 500}, {360, 800}, 10);
    EXPECT_FLOAT_EQ(Y(), 270) << "the content follows the finger up";
    EXPECT_NEAR(scroll->VerticalNormalizedPosition(), 1 - 270.0f / 600, 1e-4);
    ASSERT_FALSE(positions.empty());
    // 270 of 600 units scrolled gives 1 - 0.45 = 0.55, and the listener must have been told the
    // same position.
    EXPECT_NEAR(positions.back().y, 0.55f, 1e-4);

    struct Case {
        ScrollView::MovementType type;
        const char* what;
    };
    for (const Case& c :
         {Case{ScrollView::MovementType::Clamped, "clamped"}, Case{ScrollView::MovementType::Elastic, "elastic"},
          Case{ScrollView::MovementType::Unrestricted, "unrestricted"}}) {
        scroll->movementType = c.type;
        // Puts the content back at the top, so no case inherits the position left by the one
        // before.
        scroll->SetVerticalNormalizedPosition(1);
        ASSERT_NEAR(Y(), 0, 0.01f) << c.what;
        // Pulling down past the top by 150 (the drag begins at the first 50-pixel move).
        Drag({360, 600}, {360, 400}, 4, false);
        // Read while the finger is still down, since an elastic view gives its stretch back after
        // the release.
        const float pulled = Y();
        Pointer(Type::PointerUp, {360, 400});
        // A second is enough for the elastic spring to settle. The other two types must not move
        // in that time.
        harness.RunFor(1.0);
        switch (c.type) {
        case ScrollView::MovementType::Clamped:
            EXPECT_FLOAT_EQ(pulled, 0) << c.what;
            EXPECT_FLOAT_EQ(Y(), 0) << c.what;
            break;
        case ScrollView::MovementType::Elastic:
            EXPECT_LT(pulled, -10) << "resisted but moved";
            EXPECT_GT(pulled, -150) << "less than the finger";
            EXPECT_NEAR(Y(), 0, 0.5f) << "springs back once released";
            break;
        case ScrollView::MovementType::Unrestricted:
            EXPECT_NEAR(pulled, -150, 0.01f) << c.what;
            EXPECT_NEAR(Y(), -150, 0.01f) << c.what;
            break;
        }
    }
}

// Inertia keeps its default here, so the speed of the drag outlives the release. Clamped movement
// puts a hard end at 600 in the way of the glide.
TEST_F(ScrollViewTest, AReleasedFlingGlidesOnAndSlowsDown) {
    scroll->movementType = ScrollView::MovementType::Clamped;
    Drag({360, 500}, {360, 620}, 4);
    // Drag has already run the frame that handles the release, so the glide is measured from the
    // end of that frame.
    const float released = Y();
    EXPECT_GT(scroll->Velocity().y, 0);
    harness.RunFrames(3);
    const float gliding = Y();
    EXPECT_GT(gliding, released) << "inertia carries the content on";
    harness.RunFor(10);
    // The comparison is exact: the speed has to end at zero, not merely become small.
    EXPECT_EQ(scroll->Velocity().y, 0) << "and it comes to rest";
    EXPECT_LE(Y(), 600) << "never past the clamp";

    // Starting at the bottom leaves the wheel room to scroll up, so the clamp cannot hide part of
    // its step.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(Y(), 600);
    Input().Push(RawInputEvent::WheelAt({360, 640}, {0, 2}));
    harness.RunFrames(1);
    EXPECT_FLOAT_EQ(Y(), 600 - 2 * scroll->scrollSensitivity) << "the wheel turned up scrolls towards the top";
}

// The slider spans x 160..560, so a press at 260 is 100 / 400 of the way and gives 25 on a range
// of 0 to 100. At 265 it is 105 / 400, or 26.25.
TEST_F(ControlsTest, ASliderFollowsThePointerFromThePressWithoutAThreshold) {
    ScreenObject& object = Box("Slider", nullptr, {0, 0}, {400, 40});
    Slider& slider = object.AddComponent<Slider>();
    slider.SetMaxValue(100);
    Pointer(Type::PointerDown, {260, 640}); // a quarter of the way along (x 160..560)
    harness.RunFrames(1);
    EXPECT_NEAR(slider.Value(), 25, 0.01f);
    Pointer(Type::PointerMove, {265, 640});
    harness.RunFrames(1);
    EXPECT_NEAR(slider.Value(), 26.25f, 0.01f) << "five pixels move it at once";
    // This point is outside the slider in both directions, but the press began on it, so it keeps
    // following the pointer and stops at its maximum.
    Pointer(Type::PointerMove, {900, 600});
    Pointer(Type::PointerUp, {900, 600});
    harness.RunFrames(1);
    EXPECT_EQ(slider.Value(), 100) << "clamped at the end";
}

} // namespace
} // namespace skiff::engine
