// Writing, packing and installing the script content, and launching the host around it.
#include "ScriptHost.h"

#include "engine/assets/AssetPool.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/Notice.h"
#include "support/HostLaunch.h"
#include "tools/Pack.h"

#include <sstream>
#include <stdexcept>

namespace skiff::host::testing {

namespace fs = std::filesystem;
using skiff::testing::WriteFile;

namespace {

// Writes the same scripts for each architecture, with the bits in every text, so that a test can
// tell from a result which set it was read from.
void WriteArchitecture(const fs::path& root, const std::string& bits) {
    const std::string folder = "Lua" + bits;
    WriteFile(root / folder / "main.lua", "arch = '" + bits +
                                              "'\n"
                                              "function main() mainCalls = (mainCalls or 0) + 1 end\n"
                                              "function pause() Util.LogWarning('paused " +
                                              bits +
                                              "') end\n"
                                              "function resume() Util.LogWarning('resumed " +
                                              bits + "') end\n");
    WriteFile(root / folder / "a" / "util.lua", "return 'a.util " + bits + "'");
    WriteFile(root / folder / "b" / "util.lua", "return 'b.util " + bits + "'");
    WriteFile(root / folder / "configtable" / "items.lua", "return 'configtable.items " + bits + "'");
}

} // namespace

// Packs the scripts once per process and shares the folder between tests, which copy from it and
// must not change it. The flag is set only after packing succeeded, so after a failure the next
// call tries again.
const fs::path& PackedScripts() {
    static skiff::test::ScratchFolder folder;
    static bool packed = false;
    if (!packed) {
        fs::path content = folder / "content";
        // The b folders have their own entries, which puts b/util into a bundle apart from a/util.
        WriteFile(content / "AssetConfig.txt", "Lua32|1\nLua64|1\nLua32/b|1\nLua64/b|1\n");
        WriteArchitecture(content, "32");
        WriteArchitecture(content, "64");
        std::ostringstream out, err;
        // The tool reports failure through its exit code and the err stream; the exception carries
        // that text into the test output.
        if (tools::Pack(content.string(), (folder / "bundles").string(), out, err) != 0)
            throw std::runtime_error("the script content does not pack: " + err.str());
        packed = true;
    }
    static const fs::path bundles = folder / "bundles";
    return bundles;
}

// The host is shut down in the destructor's body, before the members are destroyed, so the scratch
// folder and the log still exist while it goes down.
ScriptHostTest::~ScriptHostTest() { mApplication.reset(); }

// Copies the shared bundles into this test's own cache folder, where a test may delete or
// overwrite them.
void ScriptHostTest::InstallPackedScripts() {
    fs::create_directories(CacheDir());
    fs::copy(PackedScripts(), CacheDir(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Must come before the other helpers that use the manager or its state. The one frame lets the
// launch go far enough for the manager to be registered; no script runs yet.
void ScriptHostTest::Launch() {
    LaunchOptions options = test::FixedStepLaunch(mRoot.Path());
    mApplication = std::make_unique<HostApplication>(options);
    ASSERT_TRUE(mApplication->Launch());
    mApplication->RunFrames(1);
    ASSERT_NE(AppFacade::Instance().GetManager<LuaGameMgr>(), nullptr);
}

// Writes main.lua before the notification, which reads it at once. Each call replaces the previous
// script, and a script error passes through to the caller.
void ScriptHostTest::StartWithScript(std::string_view mainScript) {
    WriteFile(mRoot / "scripts" / "main.lua", mainScript);
    Lua().UseScriptFolders({(mRoot / "scripts").string()});
    AppFacade::Instance().SendNotification(std::string(Notice::STARTUP));
}

LuaGameMgr& ScriptHostTest::Lua() const { return *AppFacade::Instance().GetManager<LuaGameMgr>(); }

// Needs an existing state: between a restart and the next frames State() of the manager is null,
// so tests check that pointer first.
engine::lua::LuaState& ScriptHostTest::State() const { return *Lua().State(); }

// A failed ASSERT_TRUE returns from this function only; the calling test or helper goes on.
void ScriptHostTest::Run(std::string_view code) {
    auto result = State().RunChunk(code, "test.lua");
    ASSERT_TRUE(result.Ok()) << result.ErrorText();
}

std::string ScriptHostTest::ErrorOf(std::string_view code) {
    auto result = State().RunChunk(code, "test.lua");
    if (result.Ok()) {
        ADD_FAILURE() << "expected an error from: " << code;
        return {};
    }
    // Keeps the message alone. The trace is cut off first, then the position: in "test.lua:1:
    // text" the first colon followed by a space is the one after the 1, and the text starts two
    // characters later.
    std::string text = result.ErrorText().substr(0, result.ErrorText().find("\nstack traceback:"));
    // Drop the "test.lua:N: " position the binder puts in front.
    if (text.starts_with("test.lua:")) text = text.substr(text.find(": ") + 2);
    return text;
}

// The value travels through the global __result as text, so nil reads "nil" and a number reads as
// its digits. The expression runs in the live state, and its side effects, such as a require,
// remain.
std::string ScriptHostTest::Eval(std::string_view expression) {
    Run("__result = tostring(" + std::string(expression) + ")");
    lua_State* L = State().Raw();
    lua_getglobal(L, "__result");
    // Copied into a std::string before the pop, as Lua may free the characters once the value is
    // off the stack.
    std::string text = lua_tostring(L, -1) != nullptr ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return text;
}

} // namespace skiff::host::testing
