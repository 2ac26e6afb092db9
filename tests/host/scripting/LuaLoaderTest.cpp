// The script loader on real bundles made by the pack tool: the scripts of the process's architecture,
// the loose configuration tables, bundle map look-ups, the script list read and closed again, and file
// mode for development runs.
#include "ScriptHost.h"

#include "engine/assets/BundleWriter.h"

#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetBundleNaming.h"
#include "host/resources/AssetGameMgr.h"
#include "host/scripting/LuaLoader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace skiff::host::testing {
namespace {

namespace fs = std::filesystem;
using skiff::testing::WriteFile;

// Turns a read into comparable text; a file that was not found shows as "(none)", which keeps it
// apart from an empty file.
std::string Text(const std::optional<std::vector<uint8_t>>& bytes) {
    return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("(none)");
}

class LuaLoaderTest : public ScriptHostTest {
protected:
    // The packed scripts must be in the cache folder before the launch. No STARTUP is sent, so the
    // asset manager is initialized by hand and the tests create their own loaders instead of using
    // the manager's.
    void SetUp() override {
        InstallPackedScripts();
        Launch();
        assets = AppFacade::Instance().GetManager<AssetGameMgr>();
        ASSERT_NE(assets, nullptr);
        assets->Initialize();
    }

    AssetGameMgr* assets = nullptr;
};

// The pointer size is a constructor argument, so one process can check both architectures,
// whatever its own is.
TEST_F(LuaLoaderTest, EachArchitectureOpensOnlyItsOwnScriptBundlesAndPrefix) {
    struct Case {
        LuaLoader::PointerSize size;
        const char* prefix;
        std::vector<std::string> bundles;
        const char* other;
        const char* util;
    };
    const Case cases[] = {
        {LuaLoader::PointerSize::Bits32,
         "Lua32",
         {"lua32.u3dres", "lua32_b.u3dres"},
         "lua64.u3dres",
         "return 'a.util 32'"},
        {LuaLoader::PointerSize::Bits64,
         "Lua64",
         {"lua64.u3dres", "lua64_b.u3dres"},
         "lua32.u3dres",
         "return 'a.util 64'"},
    };
    for (const Case& c : cases) {
        // Closes what the previous case opened. Without it the 64-bit case would still find
        // lua32.u3dres open and fail the check on the other architecture.
        assets->UnloadAllAssetBundle(false);
        LuaLoader loader(c.size);
        EXPECT_EQ(loader.Prefix, c.prefix);
        EXPECT_TRUE(loader.bundleMode);
        EXPECT_EQ(loader.Asset.Get(), assets) << "the loader takes the facade's asset manager";
        loader.InitBundles();
        EXPECT_EQ(loader.BundleNames(), c.bundles);
        EXPECT_FALSE(assets->Cache().IsOpen(c.other)) << "the other architecture's bundles stay closed";
        // Scripts are asked for in two forms, a module path without an extension and a file name
        // such as main.lua; both must resolve.
        EXPECT_EQ(Text(loader.ReadFile("a/util")), c.util);
        // Adding 3 skips the letters "Lua" of the prefix: "Lua32" leaves "32", and the text looked
        // for is arch = '32'.
        EXPECT_NE(Text(loader.ReadFile("main.lua")).find(std::string("arch = '") + (c.prefix + 3) + "'"),
                  std::string::npos);
    }
}

// Both scripts are called util and differ only in their folder. a/util lies in lua64.u3dres and
// b/util in lua64_b.u3dres, so the folder has to take part in the look-up.
TEST_F(LuaLoaderTest, ModulesWithOneLastSegmentAreKeptApartByTheirBundles) {
    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    loader.InitBundles();
    EXPECT_EQ(Text(loader.ReadFile("a/util")), "return 'a.util 64'");
    EXPECT_EQ(Text(loader.ReadFile("b/util")), "return 'b.util 64'");
    // Each read leaves no text asset behind in memory twice: the next read loads it again.
    EXPECT_EQ(Text(loader.ReadFile("a/util")), "return 'a.util 64'");
}

// A script that is not found is an empty optional, not an exception. The three reads reach that
// result by different ways: no such asset, a bundle closed after it was registered, and a loader
// on which InitBundles never ran.
TEST_F(LuaLoaderTest, ScriptsOutsideTheOpenScriptBundlesAreNotFound) {
    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    loader.InitBundles();
    EXPECT_EQ(loader.ReadFile("a/missing"), std::nullopt) << "no such asset in the bundle";
    // A bundle closed behind the loader's back (everything closes at a restart) finds nothing.
    assets->UnloadAllAssetBundle(false);
    EXPECT_EQ(loader.ReadFile("a/util"), std::nullopt);
    // A loader whose bundles were never registered finds nothing either.
    LuaLoader unregistered(LuaLoader::PointerSize::Bits64);
    EXPECT_EQ(unregistered.ReadFile("main.lua"), std::nullopt);
}

// InitBundles is not called here because configuration tables bypass the bundles: the path is
// flattened into one file name, so configtable/items is read from
// lua64_configtable_items.lua.bytes in the cache path.
TEST_F(LuaLoaderTest, ConfigurationTablesAreLooseFilesOfTheResourceDirectory) {
    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    auto openBefore = assets->Cache().OpenBundleNames();
    EXPECT_EQ(Text(loader.ReadFile("configtable/items")), "return 'configtable.items 64'");
    EXPECT_EQ(assets->Cache().OpenBundleNames(), openBefore) << "no bundle is touched";
    EXPECT_EQ(LuaLoader::GetAssetPath("x.lua.bytes"), GameConst::CachePath() + "x.lua.bytes");

    // A missing table is treated more strictly than a missing script: the read throws and names
    // the file, where a script would give an empty optional.
    try {
        (void)loader.ReadFile("configtable/missing");
        ADD_FAILURE() << "a missing configuration table must fail the read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("lua64_configtable_missing.lua.bytes"), std::string::npos)
            << error.what();
    }
    // The explicit length keeps the NUL in the name: 11 letters, the NUL and the x make 13.
    // Without it the string would end after "configtable".
    EXPECT_EQ(loader.ReadFile(std::string("configtable\0x", 13)), std::nullopt)
        << "a NUL byte never reaches the file system";

    // In packaged-resources mode the loose files come from the package's ResFiles folder.
    GameConst::GameState = true;
    // The text differs from the table installed in the cache path, so the result tells which of
    // the two places was read.
    WriteFile(fs::path(GameConst::AssetsPath()) / "lua64_configtable_items.lua.bytes", "return 'packaged'");
    EXPECT_EQ(Text(loader.ReadFile("configtable/items")), "return 'packaged'");
}

// Reading the list must leave its reference count unchanged. With nobody else using it the bundle
// ends closed; with one holder it stays open at a count of 1.
TEST_F(LuaLoaderTest, TheScriptListIsClosedAgainAfterReading) {
    const std::string list = "luaconfig.u3dres";
    LuaLoader first(LuaLoader::PointerSize::Bits64);
    first.InitBundles();
    EXPECT_FALSE(assets->Cache().IsOpen(list));

    // This load is the outside holder; the second loader must give back its own reference and not
    // this one.
    ASSERT_NE(assets->LoadAssetBundle(list), nullptr);
    LuaLoader second(LuaLoader::PointerSize::Bits64);
    second.InitBundles();
    EXPECT_EQ(assets->Cache().ReferenceCount(list), 1) << "its count is back where it was";
}

// The limit applies to the inflated size, which the size of the bundle file does not reveal:
// 2097152 bytes of the letter x pack into less than 64 KB.
TEST_F(LuaLoaderTest, AnOversizedScriptListIsRefusedBeforeItIsInflatedAndTheStartNamesIt) {
    // Highly compressible: a bundle of a few kilobytes that would inflate to two megabytes.
    engine::BundleWriter writer;
    (void)writer.Add({std::string(bundle_names::LUA_CONFIG_ASSET),
                      "text",
                      std::vector<uint8_t>(2 * LuaLoader::MAX_SCRIPT_LIST_BYTES, 'x'),
                      {}});
    // The asset is twice MAX_SCRIPT_LIST_BYTES, which is 1048576, so both numbers appear in the
    // expected message.
    auto bundle = writer.Build();
    ASSERT_TRUE(bundle.Ok()) << bundle.ErrorText();
    ASSERT_LT(bundle.Value().size(), 64u * 1024);
    // Replaces the valid list that SetUp installed; the script bundles themselves stay in place.
    WriteFile(CacheDir() / "luaconfig.u3dres", std::string(bundle.Value().begin(), bundle.Value().end()));

    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    loader.InitBundles();
    // InitBundles does not throw on a refused list. It registers nothing and keeps the reason in
    // ListProblem.
    EXPECT_TRUE(loader.BundleNames().empty());
    EXPECT_NE(loader.ListProblem.find("holds 2097152 bytes, more than the 1048576"), std::string::npos)
        << loader.ListProblem;
    EXPECT_TRUE(log.Contains("LuaLoader: the script list in 'luaconfig.u3dres' holds 2097152 bytes"));
    EXPECT_FALSE(assets->Cache().IsOpen("luaconfig.u3dres"));

    // Starting the scripts on that list says why main.lua is missing.
    try {
        // The manager meets the same list by itself, apart from the loader above, and its error
        // must carry the reason along.
        Lua().Initialize();
        ADD_FAILURE() << "main.lua cannot be found without script bundles";
    } catch (const engine::lua::ScriptError& error) {
        EXPECT_NE(std::string(error.what()).find("cannot open main.lua (no script bundles: the script list in"),
                  std::string::npos)
            << error.what();
    }
}

// The file is deleted but its name stays on the script list. One bundle that cannot be opened must
// not keep the others from being registered.
TEST_F(LuaLoaderTest, AListedBundleThatDoesNotOpenIsSkipped) {
    fs::remove(CacheDir() / "lua64_b.u3dres");
    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    loader.InitBundles();
    EXPECT_EQ(loader.BundleNames(), std::vector<std::string>{"lua64.u3dres"});
    EXPECT_TRUE(log.Contains("Load AssetBundle failed: "));
    EXPECT_EQ(loader.ReadFile("b/util"), std::nullopt);
    EXPECT_EQ(Text(loader.ReadFile("a/util")), "return 'a.util 64'");
}

// main.lua exists in both folders and the first one added wins; network/socket exists only in the
// second, so the search has to go on past a folder without the file.
TEST_F(LuaLoaderTest, FileModeReadsTheSearchFoldersInOrder) {
    WriteFile(mRoot / "first" / "main.lua", "first");
    WriteFile(mRoot / "second" / "main.lua", "second");
    WriteFile(mRoot / "second" / "network" / "socket.lua", "socket");
    LuaLoader loader(LuaLoader::PointerSize::Bits64);
    loader.bundleMode = false;
    loader.AddSearchPath((mRoot / "first").string());
    loader.AddSearchPath((mRoot / "second").string());
    loader.InitBundles();
    EXPECT_TRUE(loader.BundleNames().empty()) << "file mode registers no bundles";
    EXPECT_EQ(Text(loader.ReadFile("main.lua")), "first");
    EXPECT_EQ(Text(loader.ReadFile("network/socket")), "socket") << "a module name is the file with .lua";
    // These names are refused for their form. "../second/main.lua" and "network//socket" would
    // both lead to existing files if they were simply joined to a search folder, so an empty
    // result cannot come from a missing file.
    for (const char* name : {"../second/main.lua", "/etc/hostname", "", "network//socket"})
        EXPECT_EQ(loader.ReadFile(name), std::nullopt) << name;
}

} // namespace
} // namespace skiff::host::testing
