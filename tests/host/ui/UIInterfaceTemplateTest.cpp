// UIInterface tables in templates: the list of references into the tree is built from the template,
// points into each instance, and is remapped onto every clone; malformed tables are refused by name.
#include "host/startup/HostComponents.h"
#include "host/ui/UIInterface.h"
#include "support/Harness.h"

#include "engine/io/Log.h"
#include "engine/object/Template.h"

#include <gtest/gtest.h>

namespace skiff::host {
namespace {

// A screen with two listed children; the second record leaves its description to the default.
constexpr const char* SCREEN = R"({"name": "Shop", "components": [
    {"type": "UIInterface", "pChilds": [
        {"pComponent": {"ref": "Panel/Buy"}, "pDescription": "buy button"},
        {"pComponent": {"ref": "Title"}}]}],
  "children": [
    {"name": "Panel", "children": [{"name": "Buy", "components": [{"type": "UIComponent"}]}]},
    {"name": "Title", "components": [{"type": "UIInterface"}]}]})";

class UIInterfaceTemplateTest : public ::testing::Test {
protected:
    // The type names in the JSON are looked up in the world's registry, so the host components
    // must be registered before a template is instantiated.
    void SetUp() override { RegisterHostComponents(harness.GetWorld().Registry()); }

    // Gives null both when the text does not parse and when the world refuses the template. A
    // parse failure also fails the running test, so the malformed tables below have to get through
    // Parse and be turned down by Instantiate.
    engine::ScreenObject* Instantiate(std::string_view json) {
        auto parsed = engine::Template::Parse("Shop", json);
        EXPECT_TRUE(parsed.Ok()) << parsed.ErrorText();
        return parsed.Ok() ? engine::Instantiate(harness.GetWorld(), *parsed.Value(), nullptr) : nullptr;
    }

    testing::Harness harness;
};

TEST_F(UIInterfaceTemplateTest, TheTablePointsIntoEachInstanceAndIntoEachClone) {
    engine::ScreenObject* shop = Instantiate(SCREEN);
    ASSERT_NE(shop, nullptr);
    // The table sits on the root while its references name children further down, so a pointer can
    // be filled in only once those children exist.
    auto* table = shop->GetComponent<UIInterface>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->pChilds.size(), 2u);
    EXPECT_EQ(table->getComponent(0), shop->FindChild("Panel/Buy")->GetComponent<UIComponent>());
    EXPECT_EQ(table->getComponent(1), shop->FindChild("Title")->GetComponent<UIInterface>())
        << "a derived component fits a UIComponent reference";
    EXPECT_EQ(table->pChilds[0].pDescription, "buy button");
    EXPECT_EQ(table->pChilds[1].pDescription, "子节点功能描述") << "a field the record leaves out keeps its default";

    // A second instance from the same text must point at its own Buy button; sharing the first
    // one's pointers would tie two screens together.
    engine::ScreenObject* second = Instantiate(SCREEN);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetComponent<UIInterface>()->getComponent(0),
              second->FindChild("Panel/Buy")->GetComponent<UIComponent>());

    // This overload copies a live object rather than a template, so the pointers it starts from
    // lead into the original tree.
    engine::ScreenObject* clone = engine::Instantiate(harness.GetWorld(), *shop, nullptr);
    ASSERT_NE(clone, nullptr);
    auto* cloned = clone->GetComponent<UIInterface>();
    ASSERT_EQ(cloned->pChilds.size(), 2u);
    EXPECT_EQ(cloned->getComponent(0), clone->FindChild("Panel/Buy")->GetComponent<UIComponent>())
        << "references into the original are remapped onto the clone";
    EXPECT_EQ(cloned->getComponent(1), clone->FindChild("Title")->GetComponent<UIInterface>());
    EXPECT_EQ(cloned->pChilds[0].pDescription, "buy button");
    // Remapping has to write to the clone's records alone; a list shared by both would redirect
    // the original too.
    EXPECT_EQ(table->getComponent(0), shop->FindChild("Panel/Buy")->GetComponent<UIComponent>())
        << "the original is left as it was";
}

TEST_F(UIInterfaceTemplateTest, MalformedTablesAreRefusedWithTheirPlace) {
    struct Case {
        const char* table;
        const char* error;
    };
    // The cases go from the shape of the list, to the target of a reference, to the fields of a
    // record. In the fifth, the null reference in record 0 is accepted, so the message must name
    // record 1.
    const Case cases[] = {
        {R"({"pDescription": "x"})", "field 'pChilds' of 'UIInterface' expects a list of records"},
        {R"([7])", "field 'pChilds[0]' of 'UIInterface' is not a JSON object"},
        {R"([{"pComponent": {"ref": "Nowhere"}}])", "refers to a missing child 'Nowhere'"},
        {R"([{"pComponent": {"ref": "Panel"}}])", "refers to 'Panel', which has no UIComponent"},
        {R"([{"pComponent": null}, {"pColour": 1}])", "field 'pChilds[1]' of 'UIInterface' has no field 'pColour'"},
        {R"([{"pDescription": 5}])", "field 'pDescription' of 'UIInterface.pChilds[0]' expects a text"},
    };
    for (const Case& c : cases) {
        // The tree has a single child, Panel, without components. That makes "Nowhere" a missing
        // child and "Panel" a child that is found but has no UIComponent.
        std::string json = std::string(R"({"name": "Shop", "components": [{"type": "UIInterface", "pChilds": )") +
                           c.table + R"(}], "children": [{"name": "Panel"}]})";
        // A fresh capture for each table keeps a message from an earlier case from satisfying a
        // later one.
        engine::LogCapture log;
        EXPECT_EQ(Instantiate(json), nullptr) << c.table;
        EXPECT_TRUE(log.Contains(c.error)) << c.table;
    }
    // All cases share one world, so a root left behind by any of them would show up in this count.
    EXPECT_EQ(harness.GetWorld().Roots().size(), 0u) << "nothing of a refused template stays in the scene";
}

} // namespace
} // namespace skiff::host
