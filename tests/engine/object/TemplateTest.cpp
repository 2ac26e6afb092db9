// Templates built from JSON, clones that remap in-tree references, refusals of bad templates, scenes.
#include "engine/object/Template.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Holds a string, an integer and a colour, one field for each kind of plain value that the
// templates below fill in or get wrong.
class Label : public Component {
    SKIFF_COMPONENT(Label)
public:
    std::string text;
    int size = 12;
    Color color;
};

// Holds the two kinds of reference a template can fill: to a component on another object, and to
// an object itself.
class Panel : public Component {
    SKIFF_COMPONENT(Panel)
public:
    Ref<Label> mText;
    Ref<ScreenObject> mHandle;
    float progress = 0;
};

class TemplateTest : public ::testing::Test {
protected:
    TemplateTest() {
        // Templates name types and fields by these strings, so both types must be registered
        // before a template that uses them is instantiated. The registry belongs to this fixture's
        // world, so each test registers them afresh.
        world.Registry().Register<Label>(
            {Field("text", &Label::text), Field("size", &Label::size), Field("color", &Label::color)});
        world.Registry().Register<Panel>(
            {Field("mText", &Panel::mText), Field("mHandle", &Panel::mHandle), Field("progress", &Panel::progress)});
    }

    // For templates that are expected to be good. A refusal fails the test with the parser's
    // message and gives null.
    std::shared_ptr<const Template> Parse(const std::string& name, const std::string& text) {
        auto parsed = Template::Parse(name, text);
        EXPECT_TRUE(parsed.Ok()) << (parsed.Ok() ? "" : parsed.ErrorText());
        return parsed.Ok() ? parsed.Value() : nullptr;
    }

    testing::Harness harness;
    // Refers into harness, so it must be declared after it; the constructor above relies on both.
    World& world = harness.GetWorld();
};

// The references are paths from the object that carries the component. Both targets are
// descendants listed after the Panel, so they can be filled in only once the children exist, and
// one of them is inactive, which must not hide it.
constexpr const char* PANEL_TEMPLATE = R"({
  "name": "PreloadView",
  "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "Panel", "mText": {"ref": "Slider/Text"}, "mHandle": {"ref": "Slider/Handle Slide Area"}, "progress": 0.5}
  ],
  "children": [
    {"name": "Slider", "components": [{"type": "RectTransform", "sizeDelta": [400, 20]}],
     "children": [
       {"name": "Text", "components": [{"type": "RectTransform"}, {"type": "Label", "text": "Loading", "color": "#FF000080"}]},
       {"name": "Handle Slide Area", "active": false}
     ]}
  ]
})";

TEST_F(TemplateTest, InstantiatedTemplateFieldsPointIntoTheInstance) {
    auto source = Parse("PreloadView", PANEL_TEMPLATE);
    // Two instances of one source, so that the test can show that each has references into its own
    // tree.
    ScreenObject* first = Instantiate(world, *source, nullptr);
    ScreenObject* second = Instantiate(world, *source, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->Name(), "PreloadView(Clone)");
    auto* panel = first->GetComponent<Panel>();
    ASSERT_NE(panel, nullptr);
    // A component reference names only the object's path; which component it means follows from
    // the field's type, here Label.
    EXPECT_EQ(panel->mText.Get(), first->FindChild("Slider/Text")->GetComponent<Label>());
    EXPECT_EQ(panel->mHandle.Get(), first->FindChild("Slider/Handle Slide Area"));
    // If the references were shared between instances, both panels would give the same label.
    EXPECT_NE(panel->mText.Get(), second->GetComponent<Panel>()->mText.Get());
    EXPECT_FLOAT_EQ(panel->progress, 0.5f);
    EXPECT_FALSE(first->FindChild("Slider/Handle Slide Area")->ActiveSelf());
    Label* label = panel->mText.Get();
    EXPECT_EQ(label->text, "Loading");
    // The last two digits of "#FF000080" are the alpha: 0x80 is 128 of 255, about 0.502.
    EXPECT_NEAR(label->color.a, 128 / 255.0f, 1e-6);
    EXPECT_NE(first->GetRectTransform(), nullptr);
    EXPECT_EQ(first->FindChild("Slider")->GetRectTransform()->SizeDelta(), (Vector2{400, 20}));
}

TEST_F(TemplateTest, CloneOfALiveTreeRemapsReferencesIntoTheCloneAndKeepsOutsideOnes) {
    auto source = Parse("PreloadView", PANEL_TEMPLATE);
    ScreenObject* original = Instantiate(world, *source, nullptr);
    ASSERT_NE(original, nullptr);
    ScreenObject& outside = world.CreateObject("Outside");
    // A second Panel, on the Slider, points outside the tree being cloned. It is the one reference
    // that must not be remapped.
    original->FindChild("Slider")->AddComponent<Panel>().mHandle = Ref<ScreenObject>(&outside);
    // Changed on the live object only, so finding this text in the clone shows that the values
    // come from the tree and not from the template.
    original->FindChild("Slider/Text")->GetComponent<Label>()->text = "changed at run time";

    ScreenObject* clone = Instantiate(world, *original, nullptr);
    ASSERT_NE(clone, nullptr);
    // The original already carries one suffix, and cloning it adds another.
    EXPECT_EQ(clone->Name(), "PreloadView(Clone)(Clone)");
    auto* panel = clone->GetComponent<Panel>();
    // The in-tree reference has moved to the clone's own label, the counterpart of the original's
    // target.
    EXPECT_EQ(panel->mText.Get(), clone->FindChild("Slider/Text")->GetComponent<Label>());
    EXPECT_EQ(panel->mText->text, "changed at run time");
    // There is no counterpart of this target in the clone, so the reference still leads to the
    // same object.
    EXPECT_EQ(clone->FindChild("Slider")->GetComponent<Panel>()->mHandle.Get(), &outside);
}

TEST_F(TemplateTest, BadTemplatesAreRefusedWithTheirNameAndFieldAndLeaveNothingBehind) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is only a part of the full text, so rows can check the template's name, the
    // object's path or the field without spelling out everything.
    const Case cases[] = {
        {R"({"name": "T", "components": [{"type": "Nope"}]})",
         "template 'T': object 'T': unknown component type 'Nope'"},
        {R"({"name": "T", "components": [{"type": "Label", "missing": 1}]})",
         "component 'Label' has no field 'missing'"},
        {R"({"name": "T", "components": [{"type": "Label", "size": "big"}]})",
         "field 'size' of 'Label' expects a integer"},
        {R"({"name": "T", "components": [{"type": "Panel", "mText": {"ref": "Slider/Text"}}]})",
         "template 'T': field 'mText' of 'Panel' on 'T' refers to a missing child 'Slider/Text'"},
        {R"({"name": "T", "components": [{"type": "Panel", "mText": {"ref": "C"}}], "children": [{"name": "C"}]})",
         "refers to 'C', which has no Label"},
        {R"({"name": "T", "children": [{"name": "C", "components": [{"type": "Label", "color": [1, 2]}]}]})",
         "object 'T/C': field 'color' of 'Label' expects a colour"},
        {R"({"components": []})", "has no text field 'name'"},
        {R"({"name": "T", "children": {}})", "'children' is not an array"},
        {R"(not json)", "template 'T': not valid JSON"},
    };
    for (const Case& c : cases) {
        // A new capture for each row, so that the last line read below belongs to this template
        // and not to an earlier one.
        LogCapture log;
        size_t rootsBefore = world.Roots().size();
        auto parsed = Template::Parse("T", c.json);
        std::string message;
        // Some templates are refused while parsing and others only when instantiated. The first
        // give the message as an error, the second return null and log it; either way it ends up
        // in the same string.
        if (!parsed.Ok()) {
            message = parsed.ErrorText();
        } else {
            EXPECT_EQ(Instantiate(world, *parsed.Value(), nullptr), nullptr) << c.json;
            auto lines = log.Lines();
            if (!lines.empty()) message = lines.back().message;
        }
        EXPECT_NE(message.find(c.message), std::string::npos) << "got: " << message << "\nfor: " << c.json;
        // A template may fail after some of its objects exist, so an unchanged number of roots
        // shows that the half-built tree was removed.
        EXPECT_EQ(world.Roots().size(), rootsBefore) << c.json;
    }
}

TEST_F(TemplateTest, DeeplyNestedTemplateIsRefusedNotOverflowed) {
    std::string text;
    // Builds 5000 levels, each closed by "]}" below. The text is well-formed JSON, so its depth is
    // the only reason to refuse it.
    for (int i = 0; i < 5000; ++i) text += R"({"name": "n", "children": [)";
    text += R"({"name": "leaf"})";
    for (int i = 0; i < 5000; ++i) text += "]}";
    auto parsed = Template::Parse("Deep", text);
    ASSERT_FALSE(parsed.Ok());
    EXPECT_NE(parsed.ErrorText().find("nesting deeper"), std::string::npos);
}

TEST_F(TemplateTest, SceneReloadKeepsSurvivorsAndRebuildsTheRest) {
    // The leading slash makes the reference start from the scene's roots and not from Main. UIRoot
    // comes after Main in the list, so the reference can be resolved only once all the objects
    // exist.
    auto scene = Parse("First", R"({"scene": "First", "objects": [
        {"name": "Main", "components": [{"type": "Panel", "mHandle": {"ref": "/UIRoot/Layer"}}]},
        {"name": "UIRoot", "children": [{"name": "Layer"}]}]})");
    world.AddScene(scene);
    std::vector<size_t> loaded;
    // Added before the first load, so both loads are recorded, which gives {0, 0} at the end.
    world.AddSceneLoadedListener([&](size_t index) { loaded.push_back(index); });
    ASSERT_TRUE(world.LoadSceneNow(0));
    ScreenObject* main = world.Find("Main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetComponent<Panel>()->mHandle.Get(), world.Find("UIRoot/Layer"));
    // Main is kept as a live object, but the scene's description still contains a Main, so the
    // reload creates another one.
    world.KeepAcrossSceneChange(*main);
    // The reload brings a new object of the same name, so a search by name could not show that the
    // old one has gone. The handle can.
    Ref<ScreenObject> firstRoot(world.Find("UIRoot"));

    world.RequestSceneLoad(0);
    EXPECT_TRUE(firstRoot) << "the load waits for the end of the frame";
    harness.RunFrames(1);
    EXPECT_FALSE(firstRoot);
    EXPECT_EQ(loaded, (std::vector<size_t>{0, 0}));
    ASSERT_NE(world.Find("UIRoot"), nullptr);
    size_t mains = 0;
    // The comparison counts as 0 or 1, so this adds up the roots named Main.
    for (ScreenObject* root : world.Roots()) mains += root->Name() == "Main";
    EXPECT_EQ(mains, 2u) << "the kept object survives beside the scene's new one";
    EXPECT_TRUE(Ref<ScreenObject>(main));
}

} // namespace
} // namespace skiff::engine
