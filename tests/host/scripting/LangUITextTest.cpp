// LangUIText asks the scripts' "langmgr.gettxt" for its text once, when it is created.
#include "ScriptHost.h"

#include "engine/object/World.h"
#include "engine/ui/Text.h"
#include "host/services/LangUIComponents.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

class LangUITextTest : public ScriptHostTest {
protected:
    void SetUp() override {
        Launch();
        StartWithScript("function main() end\n"
                        "asked = 0\n"
                        "langmgr = {gettxt = function(module, index)\n"
                        "  asked = asked + 1\n"
                        "  if module == 'broken' then error('no table for ' .. module) end\n"
                        "  if module == 'shop' then return 'Shop text ' .. index end\n"
                        "end}\n");
    }
    // A text object with the component, its fields set before it joins the scene (as a template does).
    engine::Text& Create(const std::string& module, int index) {
        engine::World& world = mApplication->GetApp().GetWorld();
        auto tree = world.CreateDetached("Label", engine::TransformKind::Rect);
        auto& text = tree->AddComponent<engine::Text>();
        text.SetText("authored");
        auto& lang = tree->AddComponent<LangUIText>();
        lang.module = module;
        lang.index = index;
        world.Attach(std::move(tree), nullptr);
        EXPECT_EQ(lang.langtext.Get(), &text);
        return text;
    }
};

TEST_F(LangUITextTest, TheScriptsTextReplacesTheAuthoredOneWhenThereIsOne) {
    struct Case {
        const char* module;
        int index;
        const char* text;
        const char* asked; // calls so far
    };
    const Case cases[] = {
        {"shop", 7, "Shop text 7", "1"},
        {"other", 1, "authored", "2"},  // the script returns nothing
        {"", 3, "authored", "2"},       // an empty module never asks
        {"broken", 2, "authored", "3"}, // a script error is logged, not raised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        EXPECT_EQ(Create(c.module, c.index).GetText(), c.text);
        EXPECT_EQ(Eval("asked"), c.asked);
    }
    EXPECT_TRUE(log.Contains("no table for broken"));
}

} // namespace
} // namespace skiff::host::testing
