// Writing, packing and launching the media tests' content.
#include "MediaHost.h"

#include "engine/assets/AssetPool.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConfig.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetGameMgr.h"
#include "support/AssetFixtures.h"
#include "support/HostLaunch.h"
#include "support/TestFiles.h"
#include "tools/Pack.h"

#include <sndfile.h>

#include <sstream>
#include <stdexcept>

namespace skiff::host::testing {

namespace fs = std::filesystem;
using namespace skiff::engine::testing;
using skiff::testing::WriteFile;

namespace {

// Writes a small media content tree, packs it into bundles with the pack tool and launches a host
// over the result. PackedMedia does the writing and packing on the first request for a variant and
// keeps the folder for the rest of the program, so later fixtures reuse the bundles. Each fixture
// still launches on its own root folder. This first template has the video player and its audio
// source on the child "Screen".
constexpr const char* PLAYER_TEMPLATE = R"({
  "name": "VideoPlayer",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
  "children": [{"name": "Screen", "components": [
    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
    {"type": "RawImage"},
    {"type": "AudioSource", "playOnAwake": false},
    {"type": "VideoPlayer", "playOnAwake": true}]}]
})";

// Keeps the prefab's name but has no VideoPlayer component, so loading it succeeds and looking for
// a player on it finds none.
constexpr const char* PLAYERLESS_TEMPLATE = R"({
  "name": "VideoPlayer",
  "components": [{"type": "RectTransform"}, {"type": "RawImage"}, {"type": "AudioSource", "playOnAwake": false}]
})";

// Makes mono 16-bit WAV data; the sample count is the length times the rate, so 0.5 s gives 11025
// samples. The file named ui_1001.mp3 is filled from here too.
Bytes Sound(double seconds) {
    return MakeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, static_cast<int>(seconds * 22050));
}

// Tests depend on these exact lengths, sizes and names, so a change here has to be matched in
// their expected values.
void WriteContent(const fs::path& root, VideoTemplate variant) {
    WriteFile(root / "AssetConfig.txt", "Audio|2\nVideo|1\nModImage|1\nRawImage|1\nFonts|3\n");
    WriteFile(root / "Audio/Music/a.wav", Sound(0.5));
    WriteFile(root / "Audio/Music/b.wav", Sound(0.3));
    WriteFile(root / "Audio/Sound/ui_1001.mp3", Sound(0.2));
    WriteFile(root / "Audio/Sound/hit.wav", Sound(1.0));
    WriteFile(root / "Audio/Loop/rain.wav", Sound(0.4));
    WriteFile(root / "Audio/Loop/wind.wav", Sound(0.4));
    WriteFile(root / "Video/VideoPlayer.prefab",
              variant == VideoTemplate::WithPlayer ? PLAYER_TEMPLATE : PLAYERLESS_TEMPLATE);
    WriteFile(root / "Video/tiny.mp4",
              ReadFileBytes(std::string(SKIFF_SOURCE_DIR) + "/tests/engine/media/fixtures/tiny.mp4"));
    WriteFile(root / "Video/broken.mp4", MakeMp4(1000, 1000, 32, 24));
    // The colour does not matter to the picture tests, which tell the files apart by size.
    auto grey = [](int, int) { return engine::Color32{128, 128, 128, 255}; };
    WriteFile(root / "ModImage/shop/title_FR.png", MakePng(6, 4, grey));
    WriteFile(root / "ModImage/shop/title.png", MakePng(3, 2, grey));
    WriteFile(root / "ModImage/shop/icon.png", MakePng(5, 5, grey));
    WriteFile(root / "RawImage/bg/sky_EN.png", MakePng(7, 3, grey));
    WriteFile(root / "RawImage/bg/sky.png", MakePng(2, 2, grey));
    // The font is read from the system's DejaVu installation, so that package must be present. No
    // other font set is written, which is what lets a test ask for a missing one.
    WriteFile(root / "FontSets/eu/Fonts/Text/Main.ttf",
              ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    WriteFile(root / "FontSets/eu/Fonts/Text/lang.txt", "eu");
}

} // namespace

// Returns a reference to a static path, which stays valid until the program ends. Each variant has
// its own folder and flag, so packing one does not touch the other.
const fs::path& PackedMedia(VideoTemplate variant) {
    static skiff::test::ScratchFolder folder;
    static bool packed[2] = {false, false};
    int index = variant == VideoTemplate::WithPlayer ? 0 : 1;
    static const fs::path bundles[2] = {folder / "with/bundles", folder / "without/bundles"};
    if (!packed[index]) {
        fs::path content = bundles[index].parent_path() / "content";
        WriteContent(content, variant);
        std::ostringstream out, err;
        if (tools::Pack(content.string(), bundles[index].string(), out, err) != 0)
            throw std::runtime_error("the media content does not pack: " + err.str());
        // Set after a successful pack, so a call that threw leaves the flag clear and the next one
        // tries again.
        packed[index] = true;
    }
    return bundles[index];
}

// Ends the host before the members are destroyed, while its data folder, run context and log
// capture still exist.
MediaHostTest::~MediaHostTest() { mApplication.reset(); }

void MediaHostTest::Launch(VideoTemplate variant) {
    mApplication = test::LaunchOverPackedCache(mRoot.Path(), PackedMedia(variant), test::FixedStepLaunch(mRoot.Path()));
    ASSERT_NE(mApplication, nullptr);
}

// Game time is a sum of frame steps and may land just short of the target. The 1e-6 allowance
// keeps such a rounding error from costing an extra frame. The frame limit ends the loop if the
// clock stands still, and zero seconds runs no frame.
void MediaHostTest::RunFor(double seconds) {
    double end = Time() + seconds - 1e-6;
    for (int i = 0; i < 100000 && Time() < end; ++i) mApplication->RunFrames(1);
}

} // namespace skiff::host::testing
