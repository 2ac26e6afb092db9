#pragma once
// What the sound, video and language tests run on: content packed once per program with the real pack
// tool, and a whole host launched on a fresh data folder whose cache holds those bundles.
//
// Content (configuration Audio|2, Video|1, ModImage|1, RawImage|1, Fonts|3):
//   Audio/Music/a.wav (0.5 s), Audio/Music/b.wav (0.3 s), Audio/Sound/ui_1001.mp3 (0.2 s),
//   Audio/Sound/hit.wav (1 s), Audio/Loop/rain.wav, Audio/Loop/wind.wav (0.4 s each)
//   Video/VideoPlayer.prefab (raw image, audio source, video player), Video/tiny.mp4 (1 s, 10 pictures),
//   Video/broken.mp4 (a movie header without media data)
//   ModImage/shop/title_FR.png (6x4), ModImage/shop/title.png (3x2), ModImage/shop/icon.png (5x5)
//   RawImage/bg/sky_EN.png (7x3), RawImage/bg/sky.png (2x2)
//   fonts_text per language: fonts_texteu.u3dres only (lang.txt "eu")
// The variant without a player packs Video/VideoPlayer.prefab with a raw image and an audio source only.

#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include "engine/io/Log.h"
#include "host/startup/HostApplication.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace skiff::host::testing {

enum class VideoTemplate { WithPlayer, WithoutPlayer };

const std::filesystem::path& PackedMedia(VideoTemplate variant);

class MediaHostTest : public ::testing::Test {
protected:
    ~MediaHostTest() override;

    // Launches the host on the packed content, runs two frames (splash, preload, the managers' starts)
    // and initialises the asset manager, so bundles load.
    void Launch(VideoTemplate variant = VideoTemplate::WithPlayer);
    void RunFrames(int count) { mApplication->RunFrames(count); }
    // Runs frames of 1/30 s until `seconds` of game time have passed.
    void RunFor(double seconds);
    double Time() { return mApplication->GetApp().GetClock().Time(); }
    engine::App& App() { return mApplication->GetApp(); }

    engine::LogCapture log;
    // What a case changes of the class-wide state ends with it, even when its launch fails.
    skiff::test::RunContext mContext;
    skiff::test::ScratchFolder mRoot;
    std::unique_ptr<HostApplication> mApplication;
};

} // namespace skiff::host::testing
