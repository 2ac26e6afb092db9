// The binding surface in the host's own state: overloads chosen by argument types, read-only properties,
// == on components, and the exact error texts of mismatched calls.
#include "ScriptHost.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

// Drives the script bindings with short Lua snippets in a launched host and compares results and
// errors as text. The start script has an empty main, so the snippets meet the bindings with no
// game script at work. Snippets within a test share one Lua state: globals set by Run and values
// stored in GameConfig stay for the later ones.
class BindingSurfaceTest : public ScriptHostTest {
protected:
    void SetUp() override {
        // The host has to be launched before a script can be started in it.
        Launch();
        StartWithScript("function main() end");
    }
};

TEST_F(BindingSurfaceTest, OverloadsAreChosenByTheArgumentTypes) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Statements such as GameConfig.Add are wrapped in a function called on the spot, since Eval
    // takes an expression. GameConfig keeps values as text, so a stored true reads back as "True",
    // while a Lua boolean shows as "true". The first three cases reuse the key 'k', each replacing
    // the value before it.
    const Case cases[] = {
        {"(function() GameConfig.Add('k', true) return GameConfig.Get('k') end)()", "True"},
        {"(function() GameConfig.Add('k', 2.5) return GameConfig.Get('k') end)()", "2.5"},
        {"(function() GameConfig.Add('k', 'text') return GameConfig.Get('k') end)()", "text"},
        {"(function() GameConfig.Set({'a@1', 'b@2'}) return GameConfig.Get('b') end)()", "2"},
        {"Util.Int(2.5)", "2"},
        {"Util.Int('41')", "41"},
        {"Util.Float('1.005')", "1"},
        {"GameConfig.Get('absent', 'fallback')", "fallback"},
        {"Util.HEX(Util.SHA1('a', 'b'))", "da23614e02469a0d7c7bd1bdab5c9c474b1904dc"},
        {"LuaListener.Get(ScreenObject.New('x')) == LuaListener.Get(ScreenObject.Find('x').transform)", "true"},
        {"PreloadViewData.New('label', 0.5).progress", "0.5"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST_F(BindingSurfaceTest, EqualityOfComponentsIsIdentity) {
    // These are globals on purpose: locals would be gone when the later Eval calls run.
    Run("first = ScreenObject.New('First', nil, true)\n"
        "second = ScreenObject.New('Second', nil, true)\n"
        "a = first:AddComponent('UIDepth')\n"
        "b = second:AddComponent('UIDepth')");
    // The component is fetched a second time, so this compares two separate lookups. Another
    // component of the same object, as in the third check, is not equal.
    EXPECT_EQ(Eval("a == first:GetComponent('UIDepth')"), "true");
    EXPECT_EQ(Eval("a == b"), "false");
    EXPECT_EQ(Eval("a == first.transform"), "false");
    EXPECT_EQ(Eval("rawequal(first.transform, first:GetComponent('RectTransform'))"), "true")
        << "one userdata per object";
}

TEST_F(BindingSurfaceTest, MismatchedCallsAndReadOnlyAssignmentsRaiseTheExactTexts) {
    struct Case {
        const char* code;
        const char* message;
    };
    // The texts name the bound type, not the expression in the script: a call through
    // AppFacade.Instance is reported as AppFacade.Startup, and GetDepthGameMgr().ScreenSize as
    // DepthGameMgr.ScreenSize. Constructors have a wording of their own.
    const Case cases[] = {
        {"Util.RotateTo(1, 2)", "invalid arguments to method: Util.RotateTo"},
        {"MgrUtil.GetType()", "invalid arguments to method: MgrUtil.GetType"},
        {"AppFacade.Instance:Startup(nil)", "invalid arguments to method: AppFacade.Startup"},
        {"MgrUtil.GetAssetGameMgr():LoadAssetBundle({})", "invalid arguments to method: AssetGameMgr.LoadAssetBundle"},
        {"UIChild.New(1)", "invalid arguments to ctor method: UIChild.New"},
        {"Util.New(1)", "invalid arguments to ctor method: Util.New"},
        {"GameConst.Is32Bit = true", "property GameConst.Is32Bit is read-only"},
        {"GameConst.ResourcsePath = ''", "property GameConst.ResourcsePath is read-only"},
        {"Util.NetAvailable = false", "property Util.NetAvailable is read-only"},
        {"MgrUtil.GetDepthGameMgr().ScreenSize = Vector2.New()", "property DepthGameMgr.ScreenSize is read-only"},
        {"AppFacade.Instance.MainObject = nil", "property AppFacade.MainObject is read-only"},
        {"UIDebug.Log(true)", "invalid arguments to method: UIDebug.Log"},
    };
    // The whole message is compared, so a script position in front of it would fail the case as
    // well.
    for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.code), c.message) << c.code;
    // Reading them works.
    EXPECT_EQ(Eval("GameConst.Is32Bit"), "false");
    EXPECT_EQ(Eval("MgrUtil.GetDepthGameMgr().ScreenSize.x > 0"), "true");
}

} // namespace
} // namespace skiff::host::testing
