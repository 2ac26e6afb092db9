// `skiff pack` on content trees written by the test: the bundles, manifest, configuration, script list
// and loose scripts it writes, byte-for-byte reproducibility, and refusals of bad trees.
#include "tools/Pack.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/loop/EngineContext.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "host/resources/AssetBundleNaming.h"
#include "support/AssetFixtures.h"
#include "support/ScratchFolder.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

namespace skiff::tools {
namespace {

namespace fs = std::filesystem;
using namespace skiff::engine::testing;
using skiff::test::ScratchFolder;
using skiff::testing::ReadText;
using skiff::testing::WriteFile;

// The colour follows the position, so pixels differ from one another: pixel (5, 2) is (200, 80,
// 7). The cast wraps from x or y = 7 on, since 7 * 40 = 280 becomes 24; the pictures in these
// tests are at most 6 by 3 and stay below that.
Bytes Picture(int width, int height) {
    return MakePng(width, height, [](int x, int y) {
        return engine::Color32{uint8_t(x * 40), uint8_t(y * 40), 7, 255};
    });
}

// Builds template JSON with one Holder component. Each reference must already be a JSON object,
// because it is spliced in unquoted and unescaped; the n-th one becomes the field "fn". Holder
// registers f0 to f3, so a fifth reference would name a field the type lacks.
std::string Prefab(const std::string& name, const std::vector<std::string>& references) {
    std::string fields;
    // The comma comes before each field, because the "type" entry is always written first. With no
    // references the component is just {"type": "Holder"}.
    for (size_t i = 0; i < references.size(); ++i) fields += ", \"f" + std::to_string(i) + "\": " + references[i];
    return R"({"name": ")" + name + R"(", "components": [{"type": "Holder")" + fields + "}]}";
}

// What one pack run produced: its exit status and the text of both streams, kept apart so a case
// can look for the summary in one and the problems in the other.
struct PackRun {
    int status;
    std::string out;
    std::string err;
};

// The component the test templates carry: up to four asset references.
class Holder : public engine::Component {
    SKIFF_COMPONENT(Holder)
public:
    // Declared as texture references, yet WriteTree also points them at templates, and the first
    // test expects such a tree to pack.
    engine::Ref<engine::Texture> f0, f1, f2, f3;

    // Handed to Pack as a callback by RunPack, so that the tool knows the type "Holder" when it
    // checks templates. The field names must match those Prefab writes.
    static void Register(engine::ComponentRegistry& registry) {
        registry.Register<Holder>({engine::Field("f0", &Holder::f0), engine::Field("f1", &Holder::f1),
                                   engine::Field("f2", &Holder::f2), engine::Field("f3", &Holder::f3)});
    }
};

// Runs the tool in-process with both streams captured. The status is taken before the streams are
// read, so the texts hold everything the run wrote.
PackRun RunPack(const fs::path& content, const fs::path& out) {
    std::ostringstream output, errors;
    int status = Pack(content.string(), out.string(), output, errors, &Holder::Register);
    return {status, output.str(), errors.str()};
}

// Every file of a folder by name, with its bytes.
std::map<std::string, Bytes> FilesOf(const fs::path& folder) {
    // The map sorts by path, which gives the tests a fixed order whatever order the directory
    // iterator has.
    std::map<std::string, Bytes> files;
    // A folder that was never created counts as empty, so the refusal tests can ask about an
    // output folder that does not exist.
    if (!fs::exists(folder)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        // Directories are skipped, so an empty subfolder does not show up. Names are relative to
        // the folder and use forward slashes on every platform.
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(folder).generic_string()] = ReadFileBytes(entry.path().string());
    }
    return files;
}

// Throws instead of returning null, so a bundle that does not open ends the test with the reader's
// own error text and callers can use the result directly.
std::unique_ptr<engine::AssetBundle> Open(const fs::path& file) {
    auto bundle = engine::AssetBundle::OpenFile(file.string());
    if (!bundle) throw std::runtime_error(bundle.ErrorText());
    // The result is moved from because it holds a unique_ptr, which cannot be copied out.
    return std::move(bundle).Value();
}

class PackTest : public ::testing::Test {
protected:
    // The assets a case leaves kept go with it.
    engine::EngineContext context;

    // A tree with templates that refer across bundles (a chain and a cycle), scripts of both word
    // sizes, a configuration table and files the tool ignores.
    void WriteTree() {
        // The number after the bar picks how a key's files are grouped. As the first test's
        // expected names show, mode 1 puts everything below the key into one bundle (ui.u3dres,
        // lua32.u3dres), while mode 2 makes one per file (views_a.u3dres,
        // lua64_net_socket.u3dres).
        WriteFile(content() / "AssetConfig.txt", "UI|1\nViews|2\nLua32|1\nLua64|2\nConfig|1\n");
        WriteFile(content() / "UI/Main/bg.png", Picture(6, 3));
        WriteFile(content() / "UI/Main/notes.json", "{}");
        // First link of the chain: A refers to B, and B to the picture, so A needs the ui bundle
        // only through B.
        WriteFile(content() / "Views/A.prefab", Prefab("A", {R"({"asset": "Views/B.prefab"})"}));
        // The second form of a reference: a short asset name plus an explicit bundle, instead of a
        // path whose bundle follows from the configuration.
        WriteFile(content() / "Views/B.prefab", Prefab("B", {R"({"asset": "bg", "bundle": "ui.u3dres"})"}));
        // C and D refer to each other, so a dependency walk that did not remember visited bundles
        // would not end. C also refers to the picture, which D then reaches through C.
        WriteFile(content() / "Views/C.prefab",
                  Prefab("C", {R"({"asset": "Views/D.prefab"})", R"({"asset": "UI/Main/bg.png"})"}));
        WriteFile(content() / "Views/D.prefab", Prefab("D", {R"({"asset": "Views/C.prefab"})"}));
        WriteFile(content() / "Lua32/main.lua", "-- 32");
        WriteFile(content() / "Lua64/main.lua", "-- 64");
        WriteFile(content() / "Lua64/net/socket.lua", "return {}");
        // Files below configtable come out as loose files, not bundles: this one is expected as
        // lua64_configtable_items.lua.bytes.
        WriteFile(content() / "Lua64/configtable/items.lua", "return {items = 1}");
        WriteFile(content() / "Config/readme.txt", "read me");
        // No key covers this file, and an uncovered path is an error elsewhere in these tests, so
        // the tree packs only if names starting with a dot are passed over before that check.
        WriteFile(content() / ".DS_Store", "junk");
        // The extension .psd is refused in a visible folder; here the hidden folder above it has
        // to be skipped with all it holds.
        WriteFile(content() / "UI/.hidden/x.psd", "junk");
    }

    // Content and output are siblings below the scratch folder, because an output folder inside
    // the content tree is refused.
    fs::path content() const { return mRoot / "content"; }
    fs::path out() const { return mRoot / "out"; }

    test::ScratchFolder mRoot;
};

// Packs the tree once, then checks each kind of output in turn: the set of files, the manifest,
// the two text bundles, the scripts and the picture.
TEST_F(PackTest, WritesBundlesManifestConfigurationScriptListAndLooseScripts) {
    WriteTree();
    PackRun run = RunPack(content(), out());
    // An assertion, not an expectation: after a failed run the checks below would have no files to
    // open. The tool's error text is added to the failure message.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("bytes written"), std::string::npos);

    std::vector<std::string> names;
    for (const auto& [name, bytes] : FilesOf(out())) names.push_back(name);
    // Compares the whole list, so an unexpected extra file fails as well as a missing one. The
    // expected names must stay in sorted order, because that is how the map returns them.
    EXPECT_EQ(names,
              (std::vector<std::string>{"assetconfig.u3dres", "config.u3dres", "index.u3dres", "lua32.u3dres",
                                        "lua64_configtable_items.lua.bytes", "lua64_main.u3dres",
                                        "lua64_net_socket.u3dres", "luaconfig.u3dres", "ui.u3dres", "views_a.u3dres",
                                        "views_b.u3dres", "views_c.u3dres", "views_d.u3dres"}));

    auto index = Open(out() / "index.u3dres");
    auto manifest = index->LoadAsset<engine::AssetBundleManifest>("AssetBundleManifest");
    ASSERT_NE(manifest, nullptr);
    // Each list is complete as written: the chain A -> B -> ui is listed whole for A.
    EXPECT_EQ(manifest->GetDirectDependencies("views_a.u3dres"),
              (std::vector<std::string>{"ui.u3dres", "views_b.u3dres"}));
    EXPECT_EQ(manifest->GetDirectDependencies("views_b.u3dres"), std::vector<std::string>{"ui.u3dres"});
    EXPECT_EQ(manifest->GetDirectDependencies("views_c.u3dres"),
              (std::vector<std::string>{"ui.u3dres", "views_d.u3dres"}));
    // The cycle is followed but D is not listed as its own dependency: from D come C and, through
    // C, ui.
    EXPECT_EQ(manifest->GetDirectDependencies("views_d.u3dres"),
              (std::vector<std::string>{"ui.u3dres", "views_c.u3dres"}));
    EXPECT_TRUE(manifest->GetDirectDependencies("ui.u3dres").empty());
    auto listed = manifest->GetAllAssetBundles();
    // A bundle with no dependencies of its own is still listed in the manifest.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "lua64_net_socket.u3dres"), listed.end());

    // The opened bundle is a temporary that ends with this statement, while the loaded asset is
    // used in the lines after it.
    auto config = Open(out() / "assetconfig.u3dres")->LoadAsset<engine::TextAsset>("AssetConfig");
    ASSERT_NE(config, nullptr);
    // The table comes back without the line feed that ended the file in the tree.
    EXPECT_EQ(config->Text(), "UI|1\nViews|2\nLua32|1\nLua64|2\nConfig|1");
    auto luaConfig = Open(out() / "luaconfig.u3dres")->LoadAsset<engine::TextAsset>("LuaConfig");
    ASSERT_NE(luaConfig, nullptr);
    // The list names the bundles that hold scripts, one per line with no final line feed. The
    // configuration table is absent because it is written as a loose file.
    EXPECT_EQ(luaConfig->Text(), "lua32.u3dres\nlua64_main.u3dres\nlua64_net_socket.u3dres");

    // Scripts sit where the script loader looks: the bundle of Prefix/module, named "<file>.lua.bytes".
    auto hostConfig = host::AssetConfig::Parse("UI|1\nViews|2\nLua32|1\nLua64|2\nConfig|1").Value();
    // Ties the tool to the host: the bundle name the host derives from the module path must be the
    // one the tool wrote, or the script would not be found at run time.
    EXPECT_EQ(host::ResolveBundleName(hostConfig, "Lua64/net/socket", ".u3dres"), "lua64_net_socket.u3dres");
    auto socket = Open(out() / "lua64_net_socket.u3dres")->LoadAsset<engine::TextAsset>("socket.lua.bytes");
    ASSERT_NE(socket, nullptr);
    EXPECT_EQ(socket->Text(), "return {}");
    EXPECT_EQ(Open(out() / "lua32.u3dres")->LoadAsset<engine::TextAsset>("main.lua.bytes")->Text(), "-- 32");
    EXPECT_EQ(ReadText(out() / "lua64_configtable_items.lua.bytes"), "return {items = 1}");

    // A picture carries a sprite of the whole picture, pivot in the centre.
    auto ui = Open(out() / "ui.u3dres");
    // Assets are listed by their full path in lower case, although the tree spells the folders
    // "UI/Main".
    EXPECT_EQ(ui->GetAllAssetNames(), (std::vector<std::string>{"ui/main/bg.png", "ui/main/notes.json"}));
    // The same .png entry is asked for by its short name and as a sprite; its rectangle must match
    // the 6 by 3 pixels written by WriteTree.
    auto sprite = ui->LoadAsset<engine::Sprite>("bg");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetRect().width, 6);
    EXPECT_EQ(sprite->GetRect().height, 3);
    EXPECT_EQ(sprite->Pivot(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(ui->LoadAsset<engine::TextAsset>("notes")->Text(), "{}");
}

TEST_F(PackTest, SkeletonFilesBecomeSkeletonAssets) {
    WriteTree();
    // Added to a folder that already packs, so a failure of the run comes from the skeleton file.
    WriteFile(content() / "UI/Main/hero.skeleton",
              R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "root"}], "animations": {"wave": {}}})");
    PackRun run = RunPack(content(), out());
    ASSERT_EQ(run.status, 0) << run.err;
    engine::skeleton::SkeletonDataAsset::RegisterType();
    auto hero = Open(out() / "ui.u3dres")->LoadAsset<engine::skeleton::SkeletonDataAsset>("hero");
    ASSERT_NE(hero, nullptr);
    // The asset object and the skeleton data inside it are checked separately, since the lines
    // below reach through both.
    ASSERT_NE(hero->Data(), nullptr);
    EXPECT_EQ(hero->Data()->bones.size(), 2u);
    EXPECT_NE(hero->Data()->FindAnimation("wave"), nullptr);
}

// Packs one tree three times: before and after its file times change, and once more over an
// existing output.
TEST_F(PackTest, TheSameTreeGivesTheSameBytesWhateverTheFileTimes) {
    WriteTree();
    ASSERT_EQ(RunPack(content(), mRoot / "first").status, 0);
    for (const auto& entry : fs::recursive_directory_iterator(content())) {
        // Moves every file and folder 400 days back. A modification time that found its way into a
        // bundle would make the second output differ.
        fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
    }
    ASSERT_EQ(RunPack(content(), mRoot / "second").status, 0);
    auto first = FilesOf(mRoot / "first");
    EXPECT_FALSE(first.empty());
    // Compared inside EXPECT_TRUE, so a mismatch does not print the bytes of whole bundles.
    EXPECT_TRUE(first == FilesOf(mRoot / "second"));
    // Packing over an earlier output gives the same bytes too.
    ASSERT_EQ(RunPack(content(), mRoot / "first").status, 0);
    // `first` still holds the bytes read before the folder was overwritten, so this compares the
    // old output with the new one.
    EXPECT_TRUE(first == FilesOf(mRoot / "first"));
}

// Each case starts from a small tree that packs, breaks it in one way, and expects status 1, a
// message naming the problem, and no output.
TEST_F(PackTest, BadTreesAreRefusedWithEveryProblemNamedAndNothingWritten) {
    struct Case {
        const char* what;
        // Receives the content folder after the good tree is in place, so it may add, overwrite or
        // remove files.
        std::function<void(const fs::path&)> spoil;
        // A piece of the expected message. It is matched literally, so rewording a message in the
        // tool means changing it here too.
        const char* fragment;
    };
    const std::vector<Case> cases = {
        {"uncovered path", [](const fs::path& c) { WriteFile(c / "Sky/a.png", Picture(1, 1)); },
         "'Sky/a.png': no key of AssetConfig.txt covers 'Sky/a.png'"},
        {"two assets of one name",
         [](const fs::path& c) {
             // Asset names drop folder and extension, so bg.png and bg.jpg collide as 'bg' inside
             // the single ui bundle. The file is a real JPEG, which keeps a decoding error from
             // being the cause.
             WriteFile(c / "UI/Other/bg.jpg", MakeJpeg(2, 2, [](int, int) { return engine::Color32{}; }));
         },
         "two assets named 'bg' in the bundle 'ui.u3dres': 'UI/Main/bg.png' and 'UI/Other/bg.jpg'"},
        {"two scripts of one name",
         [](const fs::path& c) {
             // Scripts keep ".lua" in their asset name. Lua32 has mode 1, so both folders land in
             // one bundle and the two names meet.
             WriteFile(c / "Lua32/a/util.lua", "");
             WriteFile(c / "Lua32/b/util.lua", "");
         },
         "two assets named 'util.lua' in the bundle 'lua32.u3dres'"},
        {"undecodable picture", [](const fs::path& c) { WriteFile(c / "UI/broken.png", "not a picture"); },
         "'UI/broken.png': "},
        {"dangling link", [](const fs::path& c) { fs::create_symlink(c / "nowhere.png", c / "UI/gone.png"); },
         "'UI/gone.png': a link that leads nowhere"},
        {"link out of the tree",
         [](const fs::path& c) {
             // The target exists and is a valid picture, so the place it lies in is the one thing
             // wrong with it.
             WriteFile(c.parent_path() / "system.png", Picture(1, 1));
             fs::create_symlink(c.parent_path() / "system.png", c / "UI/system.png");
         },
         "'UI/system.png' is a link that leads out of the tree"},
        {"broken skeleton", [](const fs::path& c) { WriteFile(c / "UI/hero.skeleton", R"({"bones": []})"); },
         "'UI/hero.skeleton': skeleton 'hero': it has no bones"},
        {"unknown extension", [](const fs::path& c) { WriteFile(c / "UI/a.psd", "x"); },
         "'UI/a.psd': no asset type for this extension"},
        {"bad configuration", [](const fs::path& c) { WriteFile(c / "AssetConfig.txt", "UI|1\nViews|7\n"); },
         "AssetConfig.txt: asset configuration line 2: the mode 7 of 'Views' is not 1 to 4"},
        {"no configuration", [](const fs::path& c) { fs::remove(c / "AssetConfig.txt"); },
         "AssetConfig.txt: cannot open"},
        {"reference to a missing asset",
         [](const fs::path& c) { WriteFile(c / "Views/P.prefab", Prefab("P", {R"({"asset": "UI/Main/none.png"})"})); },
         "'Views/P.prefab': the asset reference 'UI/Main/none.png': no asset 'none' in 'ui.u3dres'"},
        {"reference to a missing bundle",
         [](const fs::path& c) {
             // An explicit bundle name skips the configuration, so the check has to be made
             // against the bundles the tree really makes.
             WriteFile(c / "Views/P.prefab", Prefab("P", {R"({"asset": "x", "bundle": "nope.u3dres"})"}));
         },
         "the tree makes no bundle 'nope.u3dres'"},
        {"reference no key covers",
         [](const fs::path& c) { WriteFile(c / "Views/P.prefab", Prefab("P", {R"({"asset": "Sky/a.png"})"})); },
         "the asset reference 'Sky/a.png': no key of AssetConfig.txt covers it"},
        {"broken template", [](const fs::path& c) { WriteFile(c / "Views/P.prefab", "{\"name\": "); },
         "'Views/P.prefab': template 'p'"},
        {"template of an unknown component type",
         [](const fs::path& c) {
             // The message carries two names: template 'p' follows the file name in lower case,
             // while object 'P' is the "name" in the JSON.
             WriteFile(c / "Views/P.prefab", R"({"name": "P", "components": [{"type": "Nope"}]})");
         },
         "'Views/P.prefab': template 'p': object 'P': unknown component type 'Nope'"},
        {"template field the type lacks",
         [](const fs::path& c) {
             // The real field is pChilds, used in the next case. UIInterface is not registered by
             // this test, so the tool must bring the host's component types itself.
             WriteFile(c / "Views/P.prefab", R"({"name": "P", "components": [{"type": "UIInterface", "pChild": []}]})");
         },
         "component 'UIInterface' has no field 'pChild'"},
        {"template reference to a missing child",
         [](const fs::path& c) {
             WriteFile(
                 c / "Views/P.prefab",
                 R"({"name": "P", "components": [{"type": "UIInterface", "pChilds": [{"pComponent": {"ref": "Gone"}}]}]})");
         },
         "refers to a missing child 'Gone'"},
        {"font set of another bundle", [](const fs::path& c) { WriteFile(c / "FontSets/en/UI/x.txt", "x"); },
         "only the bundle 'fonts_text.u3dres' has font sets, but 'UI/x.txt' belongs to 'ui.u3dres'"},
        {"font set lacking a referenced asset",
         [](const fs::path& c) {
             // Replaces the base table to add a Fonts key. The Lua keys can go because the base
             // tree has no scripts.
             WriteFile(c / "AssetConfig.txt", "UI|1\nViews|2\nFonts|3\n");
             WriteFile(c / "FontSets/en/Fonts/Text/Main.ttf", ReadFileBytes(DEJAVU_FONT));
             // Each font set makes its own bundle, named after the shared one plus the set:
             // fonts_text + zh gives fonts_textzh. The set en has Main.ttf but zh has Other.ttf
             // instead, so the template's reference fails for zh.
             WriteFile(c / "FontSets/zh/Fonts/Text/Other.ttf", ReadFileBytes(DEJAVU_FONT));
             WriteFile(c / "Views/P.prefab", Prefab("P", {R"({"asset": "Fonts/Text/Main.ttf"})"}));
         },
         "no asset 'main' in 'fonts_textzh.u3dres'"},
        {"font set over a content bundle",
         [](const fs::path& c) {
             WriteFile(c / "AssetConfig.txt", "UI|1\nViews|2\nFonts|3\n");
             // The folder Texten makes the bundle fonts_texten, and the set en of fonts_text leads
             // to the same name: fonts_text + en.
             WriteFile(c / "Fonts/Texten/a.txt", "x");
             WriteFile(c / "FontSets/en/Fonts/Text/b.txt", "y");
         },
         "'fonts_texten.u3dres' would be written for both"},
        {"reserved bundle name",
         [](const fs::path& c) {
             // The key Index would make index.u3dres, the file that carries the manifest.
             WriteFile(c / "AssetConfig.txt", "UI|1\nViews|2\nIndex|1\n");
             WriteFile(c / "Index/a.txt", "x");
         },
         "the bundle name 'index.u3dres' is reserved"},
        {"two configuration tables of one file",
         [](const fs::path& c) {
             // Path separators become underscores in the output name, so configtable/items.lua and
             // configtable_items.lua end up as the same loose file.
             WriteFile(c / "Lua64/configtable/items.lua", "");
             WriteFile(c / "Lua64/configtable_items.lua", "");
         },
         "'lua64_configtable_items.lua.bytes' would be written for both"},
        {"unusable path", [](const fs::path& c) { WriteFile(c / "UI/a:b.png", Picture(1, 1)); },
         "'UI/a:b.png': not a usable asset path"},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the damage of one cannot reach the next.
        test::ScratchFolder root;
        fs::path tree = root / "content";
        // The good tree is written first and spoiled afterwards; cases that replace or remove
        // AssetConfig.txt depend on that order.
        WriteFile(tree / "AssetConfig.txt", "UI|1\nViews|2\nLua32|1\nLua64|1\n");
        WriteFile(tree / "UI/Main/bg.png", Picture(2, 2));
        WriteFile(tree / "Views/Ok.prefab", Prefab("Ok", {R"({"asset": "UI/Main/bg.png"})"}));
        c.spoil(tree);
        PackRun run = RunPack(tree, root / "out");
        // Expectations rather than assertions, so one failing case does not hide the others; the
        // case name tells them apart in the output.
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << c.what << ":\n" << run.err;
        EXPECT_NE(run.err.find("nothing written"), std::string::npos) << c.what;
        EXPECT_TRUE(FilesOf(root / "out").empty()) << c.what;
    }
}

TEST_F(PackTest, TemplatesOfTheHostsOwnTypesWithTablesAndFrameListsPack) {
    // The reference "Buy" names a child that exists in the same template, the counterpart of the
    // refused reference to 'Gone' above.
    WriteFile(content() / "Views/Shop.prefab", R"({"name": "Shop", "components": [
        {"type": "UIInterface", "pChilds": [{"pComponent": {"ref": "Buy"}, "pDescription": "buy"}]}],
      "children": [{"name": "Buy", "components": [{"type": "RectTransform"}, {"type": "UIComponent"}, {"type": "Image"}]}]})");
    // Frame lists hold sprite references, which the check reads as null like any other reference.
    WriteFile(content() / "Views/Walker.prefab", R"({"name": "Walker", "components": [
        {"type": "RectTransform"}, {"type": "Image"},
        {"type": "UIRoleAnimation", "hCount": 1, "VCount": 2,
         "ani_Sprites": [{"sprite": {"asset": "UI/Main/a.png"}}, {"sprite": {"asset": "UI/Main/b.png"}}]}]})");
    WriteFile(content() / "AssetConfig.txt", "Views|2\nUI|1\n");
    // Both pictures the frame list refers to must exist, since a reference to a missing asset is
    // an error.
    WriteFile(content() / "UI/Main/a.png", Picture(2, 2));
    WriteFile(content() / "UI/Main/b.png", Picture(2, 2));
    PackRun run = RunPack(content(), out());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(out() / "views_shop.u3dres"));
    EXPECT_TRUE(fs::exists(out() / "views_walker.u3dres"));
}

TEST_F(PackTest, AllProblemsOfATreeAreReportedTogether) {
    WriteTree();
    WriteFile(content() / "Sky/a.png", Picture(1, 1));
    WriteFile(content() / "Fx/b.txt", "x");
    PackRun run = RunPack(content(), out());
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("'Sky/a.png'"), std::string::npos);
    EXPECT_NE(run.err.find("'Fx/b.txt'"), std::string::npos);
    // The exact count shows that the rest of the tree, including its ignored files, adds no
    // problem of its own.
    EXPECT_NE(run.err.find("2 problems"), std::string::npos);
}

TEST_F(PackTest, AnOutputFolderInsideTheContentTreeIsRefused) {
    WriteTree();
    PackRun run = RunPack(content(), content() / "build");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("lies inside the content tree"), std::string::npos);
    // The refusal has to come before the output folder is created, or the attempt would already
    // have changed the content tree.
    EXPECT_FALSE(fs::exists(content() / "build"));
    // The content folder itself counts as inside, so packing a tree onto itself is refused too.
    EXPECT_EQ(RunPack(content(), content()).status, 1);
}

} // namespace
} // namespace skiff::tools
