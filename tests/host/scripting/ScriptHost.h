#pragma once
// What the script-host tests run on: script content for both architectures packed once per program with
// the real pack tool, and a whole host (built-in first scene, facade, managers) launched on a fresh data
// folder, with its scripts from those bundles or from a folder of plain files.
//
// Packed content (configuration Lua32|1, Lua64|1, Lua32/b|1, Lua64/b|1):
//   lua32.u3dres, lua64.u3dres      main.lua (sets `arch`, defines main, pause and resume), a/util.lua
//   lua32_b.u3dres, lua64_b.u3dres  b/util.lua
//   loose files                     lua32_configtable_items.lua.bytes, lua64_configtable_items.lua.bytes
// Each module returns a text naming itself and its architecture ("a.util 64").

#include "support/RunContext.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include "engine/io/Log.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/startup/HostApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace skiff::host::testing {

// The folder holding the packed bundles and loose scripts (made on first use).
const std::filesystem::path& PackedScripts();

class ScriptHostTest : public ::testing::Test {
protected:
    ~ScriptHostTest() override;

    std::filesystem::path CacheDir() const { return mRoot / "data" / "cache"; }
    // Copies the packed scripts into the cache folder (before Launch).
    void InstallPackedScripts();

    // Launches the host and runs its first frame: splash, preload screen, managers (not initialised).
    void Launch();
    // Writes `mainScript` as main.lua of a script folder, switches the Lua manager to that folder and
    // sends "Startup". Expects a launched host.
    void StartWithScript(std::string_view mainScript);
    void RunFrames(int count) { mApplication->RunFrames(count); }

    LuaGameMgr& Lua() const;
    engine::lua::LuaState& State() const;
    // Runs code in the host's state; fails the test when it raises.
    void Run(std::string_view code);
    // Runs code that must raise; the message without its position and traceback.
    std::string ErrorOf(std::string_view code);
    // The value of a Lua expression as text (tostring).
    std::string Eval(std::string_view expression);

    engine::LogCapture log;
    // What a case changes of the class-wide state ends with it, even when its launch fails.
    skiff::test::RunContext mContext;
    skiff::test::ScratchFolder mRoot;
    std::unique_ptr<HostApplication> mApplication;
};

} // namespace skiff::host::testing
