// Writing, packing and installing the resource tests' content.
#include "PackedContent.h"

#include "engine/assets/AssetPool.h"
#include "engine/io/Paths.h"
#include "host/core/GameConst.h"
#include "support/AssetFixtures.h"
#include "tools/Pack.h"

#include <sndfile.h>

#include <sstream>
#include <stdexcept>

namespace skiff::host::testing {

namespace fs = std::filesystem;
using namespace skiff::engine::testing;
using skiff::testing::WriteFile;

namespace {

// Builds the source tree the resource tests share, packs it and gives each test its own copy.
// PackedBundles does the writing and packing on its first successful call and keeps the result for
// the rest of the program. SetUp copies that result, so a test may delete or change bundle files
// without affecting the others. This template uses both forms of reference, a path alone and an
// asset name with its bundle.
constexpr const char* PANEL = R"({
  "name": "Panel",
  "components": [
    {"type": "IconView", "icon": {"asset": "UI/Icons/Hero/h1.png"}, "background": {"asset": "bg", "bundle": "ui.u3dres"},
     "font": {"asset": "Fonts/Text/Main.ttf"}}
  ],
  "children": [{"name": "Child"}]
})";

void WriteContent(const fs::path& root) {
    // These keys decide which bundle each file below lands in, so a new top-level folder needs a
    // line here as well.
    WriteFile(root / "AssetConfig.txt",
              "UI|1\nUI/Icons|3\nAudio|2\nViews|2\nFonts|3\nLua64|1\nShaders|1\nVideo|1\nConfig|1\n");
    // The colour encodes the position, so a flipped or shifted picture shows up in one pixel. The
    // values must fit a byte: 7 * 30 = 210 does, but a column 9 would wrap at 270.
    auto gradient = [](int x, int y) { return engine::Color32{uint8_t(x * 30), uint8_t(y * 60), 90, 255}; };
    WriteFile(root / "UI/Main/bg.png", MakePng(8, 4, gradient));
    WriteFile(root / "UI/Main/photo.jpg", MakeJpeg(16, 8, [](int, int) { return engine::Color32{200, 100, 50, 255}; }));
    WriteFile(root / "UI/Icons/h1.png", MakePng(2, 2, gradient));
    WriteFile(root / "UI/Icons/Hero/h1.png", MakePng(4, 4, gradient));
    WriteFile(root / "Audio/Sound/ui_1001.wav", MakeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 22050, 2205));
    WriteFile(root / "Video/Intro.mp4", MakeMp4(600, 1500, 640, 360));
    WriteFile(root / "Shaders/MaskHollow.mat", R"({"shader": "Custom/MaskHollow", "floats": {"_sizeX": 0.25}})");
    WriteFile(root / "Config/readme.txt", "hello bundle");
    WriteFile(root / "Views/Panel.prefab", PANEL);
    WriteFile(root / "Lua64/main.lua", "function main() end");
    // Both font sets hold the same inner path with different faces, and lang.txt tells them apart.
    // The DejaVu fonts must be installed at these system paths.
    WriteFile(root / "FontSets/en/Fonts/Text/Main.ttf",
              ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    WriteFile(root / "FontSets/en/Fonts/Text/lang.txt", "en");
    WriteFile(root / "FontSets/zh/Fonts/Text/Main.ttf",
              ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"));
    WriteFile(root / "FontSets/zh/Fonts/Text/lang.txt", "zh");
}

} // namespace

const fs::path& PackedBundles() {
    static skiff::test::ScratchFolder folder;
    static bool packed = false;
    if (!packed) {
        WriteContent(folder / "content");
        std::ostringstream out, err;
        // The pack tool is given IconView's registration because Panel.prefab carries that
        // component and its asset references.
        if (tools::Pack((folder / "content").string(), (folder / "bundles").string(), out, err, &IconView::Register) !=
            0) {
            throw std::runtime_error("the test content does not pack: " + err.str());
        }
        // Set only after a successful pack, so a call that threw is followed by a fresh attempt.
        packed = true;
    }
    static const fs::path bundles = folder / "bundles";
    return bundles;
}

void PackedContentTest::SetUp() {
    // The copy creates the cache folder itself but not its parent, so the data folder has to exist
    // first.
    fs::create_directories(mRoot / "data");
    fs::copy(PackedBundles(), mRoot / "data" / "cache", fs::copy_options::recursive);
    // The streaming folder is only named here; tests that need files in it write them themselves.
    engine::Paths::Configure((mRoot / "streaming").string(), (mRoot / "data").string());
}

} // namespace skiff::host::testing
