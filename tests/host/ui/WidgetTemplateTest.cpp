// Widget fields set on templates and read from scripts: a polygon's corner distances (a list of
// numbers), layout and scratch-card paddings, brush radii, refused values named by `skiff pack`'s
// template check; the grid spacing, paddings and callbacks as scripts see them; and the native
// adjustor's reset from the object tagged "UIRoot".
#include "host/scripting/bindings/HostBindings.h"
#include "host/startup/HostComponents.h"
#include "host/ui/UIAdaptive.h"
#include "host/ui/UILayout.h"
#include "host/ui/UIMeshPolygon.h"
#include "host/ui/UITextureBrush.h"
#include "support/Harness.h"
#include "support/ScriptProbe.h"
#include "tools/TemplateCheck.h"

#include "engine/io/Log.h"
#include "engine/lua/LuaState.h"
#include "engine/object/Template.h"
#include "engine/object/Transform.h"
#include "engine/object/World.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// Host components are exercised here in two ways: JSON text is parsed into a Template and then
// either instantiated in the fixture's world or handed to TemplateCheck, which returns a problem
// text or nothing. The two tests that instantiate use this one tree, so a number changed here has
// to change in their expectations too. Script access goes through the fixture's Lua state, where a
// native component is published as a global and edited by Lua code, and the result is then read
// back from the C++ object. The last test needs no template and builds its objects directly.
constexpr const char* CHART = R"({"name": "Chart", "components": [{"type": "RectTransform"}], "children": [
    {"name": "Star", "components": [{"type": "RectTransform"},
        {"type": "UIMeshPolygon", "sides": 5, "VerticesDistances": [1, 0.5, 1, 0.5, 1, 1]}]},
    {"name": "List", "components": [{"type": "RectTransform"},
        {"type": "UILayoutVerticalTiled", "padding": [4, 6, 8, 10], "spacing": [3, 5]}]},
    {"name": "Card", "components": [{"type": "RectTransform"},
        {"type": "UIScrapeImage", "padding": [1, 2, 3, 4], "radius": 7, "percent": 0.8}]},
    {"name": "Fog", "components": [{"type": "RectTransform"}, {"type": "UIFogImage", "radius": 5, "alpha": 9}]}]})";

// ScriptProbe supplies the Lua helpers and reaches the fixture's state through ProbedState. Both
// base classes have a member called Run, so the using-declaration is needed for a plain Run(...)
// in a test to compile.
class WidgetTemplateTest : public ::testing::Test, public test::ScriptProbe {
protected:
    // The members are declared further down but already constructed when this body runs, so
    // harness and lua can be used here.
    WidgetTemplateTest() {
        RegisterHostComponents(harness.GetWorld().Registry());
        RegisterHostBindings(lua);
    }
    // Uses EXPECT because gtest's ASSERT macros need a function returning void. A parse failure
    // therefore yields nullptr, and callers have to assert on the result before they use it.
    engine::ScreenObject* Instantiate(std::string_view json) {
        auto parsed = engine::Template::Parse("Chart", json);
        EXPECT_TRUE(parsed.Ok()) << parsed.ErrorText();
        return parsed.Ok() ? engine::Instantiate(harness.GetWorld(), *parsed.Value(), nullptr) : nullptr;
    }
    engine::lua::LuaState& ProbedState() override { return lua; }
    using test::ScriptProbe::Run;

    // Declared ahead of the harness, so the capture is constructed before it and destroyed after
    // it.
    engine::LogCapture log;
    skiff::testing::Harness harness;
    engine::lua::LuaState lua;
};

TEST_F(WidgetTemplateTest, TemplatesSetDistancesPaddingsAndRadiiAndClonesKeepThem) {
    engine::ScreenObject* chart = Instantiate(CHART);
    ASSERT_NE(chart, nullptr);
    // This overload copies the live object rather than the template, so the loop below also covers
    // copying the fields from component to component.
    engine::ScreenObject* copy = engine::Instantiate(harness.GetWorld(), *chart, nullptr);
    ASSERT_NE(copy, nullptr);
    for (engine::ScreenObject* tree : {chart, copy}) {
        SCOPED_TRACE(tree == chart ? "instance" : "clone");
        auto* star = tree->FindChild("Star")->GetComponent<UIMeshPolygon>();
        EXPECT_EQ(star->sides, 5);
        // The list holds one distance more than there are sides, 6 for 5. Its values are exact in
        // binary, so plain equality works.
        EXPECT_EQ(star->VerticesDistances, (std::vector<float>{1, 0.5f, 1, 0.5f, 1, 1}));
        auto* list = tree->FindChild("List")->GetComponent<UILayoutVerticalTiled>();
        EXPECT_EQ(list->padding, (RectOffset{4, 6, 8, 10}));
        EXPECT_EQ(list->spacing, (engine::Vector2{3, 5}));
        auto* card = tree->FindChild("Card")->GetComponent<UIScrapeImage>();
        EXPECT_EQ(card->padding, (RectOffset{1, 2, 3, 4}));
        EXPECT_EQ(card->radius, 7);
        // 0.8 has no exact binary form, hence the comparison with a tolerance.
        EXPECT_FLOAT_EQ(card->percent, 0.8f);
        auto* fog = tree->FindChild("Fog")->GetComponent<UIFogImage>();
        EXPECT_EQ(fog->radius, 5);
        EXPECT_EQ(fog->alpha, 9);
    }
}

TEST_F(WidgetTemplateTest, ValuesThatDoNotFitAreRefusedByTheTemplateCheck) {
    struct Case {
        const char* component;
        const char* message;
    };
    // In order: one wrong element refuses the whole list, a bare number is not a list, three
    // numbers do not make a padding, and 1.5 is not a whole number.
    const Case cases[] = {
        {R"({"type": "UIMeshPolygon", "VerticesDistances": [1, "far", 1]})",
         "field 'VerticesDistances' of 'UIMeshPolygon' expects a list of numbers"},
        {R"({"type": "UIMeshPolygon", "VerticesDistances": 1})",
         "field 'VerticesDistances' of 'UIMeshPolygon' expects a list of numbers"},
        {R"({"type": "UILayoutVertical", "padding": [1, 2, 3]})", "field 'padding' of 'UILayoutVertical' expects"},
        {R"({"type": "UIScrapeImage", "padding": [1.5, 0, 0, 0]})", "padding"},
    };
    tools::TemplateCheck check;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const std::string json =
            std::string(R"({"name": "Bad", "components": [{"type": "RectTransform"}, )") + c.component + "]}";
        auto parsed = engine::Template::Parse("Bad", json);
        // Each case is well-formed JSON and has to parse, so that the refusal is shown to come
        // from the check and not from the parser.
        ASSERT_TRUE(parsed.Ok()) << parsed.ErrorText();
        const auto problem = check.Check(*parsed.Value());
        ASSERT_TRUE(problem.has_value());
        EXPECT_NE(problem->find(c.message), std::string::npos) << *problem;
    }
    // An empty list is a list: the polygon replaces it by full distances when it draws.
    auto empty = engine::Template::Parse("Empty", R"({"name": "Empty", "components": [{"type": "RectTransform"},
                    {"type": "UIMeshPolygon", "VerticesDistances": []}]})");
    ASSERT_TRUE(empty.Ok());
    EXPECT_FALSE(check.Check(*empty.Value()).has_value());
}

TEST_F(WidgetTemplateTest, ScriptsReadAndWriteSpacingPaddingAndCallbacks) {
    engine::ScreenObject* chart = Instantiate(CHART);
    ASSERT_NE(chart, nullptr);
    auto* list = chart->FindChild("List")->GetComponent<UILayoutVerticalTiled>();
    Global("list", list);
    // The template's padding is [4, 6, 8, 10], and top is its third number.
    EXPECT_EQ(Eval("list.padding.top"), "8");
    EXPECT_EQ(Eval("list.spacing.y"), "5");
    Run("list.padding = RectOffset.New(1, 2, 3, 4)\n"
        "list.spacing = Vector2.New(7, 9)\n"
        "list.cellWidth = 50\n"
        "made = function(cell) end\n"
        "list.onCreate = made");
    EXPECT_EQ(list->padding, (RectOffset{1, 2, 3, 4}));
    EXPECT_EQ(list->spacing, (engine::Vector2{7, 9}));
    EXPECT_EQ(list->cellWidth, 50);
    // Reading the callback back has to give the very function that was assigned, since Lua
    // compares functions by identity.
    EXPECT_EQ(Eval("list.onCreate == made"), "true");
    EXPECT_EQ(Eval("list.onUpdate == nil"), "true");
    Run("list.onCreate = nil");
    EXPECT_EQ(Eval("list.onCreate == nil"), "true");
    // Assigning nil has to leave the native callback empty, so that C++ code testing it sees
    // nothing to call.
    EXPECT_FALSE(static_cast<bool>(list->onCreate));
}

TEST_F(WidgetTemplateTest, TheNativeAdjustorsResetCancelsTheScaleOfTheUIRoot) {
    engine::World& world = harness.GetWorld();
    auto& adjustor = world.CreateObject("Native").AddComponent<UINativeAdjustor>();
    adjustor.scale = 3;
    adjustor.Reset();
    EXPECT_EQ(adjustor.GetTransform().LocalScale(), (engine::Vector3{1, 1, 1})) << "no UIRoot: unchanged";
    // The object is named "Root" on purpose: the adjustor has to find it by its tag.
    engine::ScreenObject& root = world.CreateObject("Root");
    root.SetTag("UIRoot");
    root.GetTransform().SetLocalScale({0.5f, 0.25f, 2});
    adjustor.Reset();
    // Each axis is the adjustor's scale divided by the root's: 3 / 0.5 = 6, 3 / 0.25 = 12 and 3 /
    // 2 = 1.5.
    EXPECT_EQ(adjustor.GetTransform().LocalScale(), (engine::Vector3{6, 12, 1.5f}));
    // One zero axis refuses the whole reset: y and z could be divided, but all three keep their
    // earlier values and the fault is logged.
    root.GetTransform().SetLocalScale({0, 1, 1});
    adjustor.Reset();
    EXPECT_EQ(adjustor.GetTransform().LocalScale(), (engine::Vector3{6, 12, 1.5f}));
    EXPECT_TRUE(log.Contains("UINativeAdjustor: the UIRoot's scale has a zero axis"));
}

} // namespace
} // namespace skiff::host
