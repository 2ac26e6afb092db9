// The video player on a tiny real movie (32x24, ten pictures at 10 per second, the top half red and the
// bottom half blue, a second of 440 Hz sound): preparation, pacing on the frame clock, pictures in the
// raw image's texture, the sound through an audio source, pause, looping, and damaged movies.
#include "MediaTestSupport.h"

#include "engine/assets/VideoClip.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/VideoDecoder.h"
#include "engine/media/VideoPlayer.h"
#include "engine/ui/RawImage.h"
#include "support/Harness.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::engine::testing {
namespace {

using skiff::test::ScratchFolder;
using skiff::testing::Harness;

Bytes TinyMovie() { return ReadFileBytes(FixturePath("tiny.mp4")); }

// The player, the image it draws into and the audio source it feeds sit on one object. Listeners
// turn the player's events into counters that the tests compare after running frames.
class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ScreenObject& object = harness.GetWorld().CreateObject("Video", nullptr, TransformKind::Rect);
        image = &object.AddComponent<RawImage>();
        audio = &object.AddComponent<AudioSource>();
        player = &object.AddComponent<VideoPlayer>();
        // Off, so that Prepare alone does not start the movie. The pausing test turns it on again.
        player->playOnAwake = false;
        player->prepareCompleted.AddListener([this](VideoPlayer&) { ++prepared; });
        player->loopPointReached.AddListener([this](VideoPlayer&) { ++ended; });
        player->errorReceived.AddListener([this](VideoPlayer&, const std::string& why) { errors.push_back(why); });
    }
    // A clip that does not load ends only this helper, leaving the player without the new clip and
    // the test marked as failed.
    void Load(const Bytes& bytes) {
        auto clip = VideoClip::Load(bytes, "tiny");
        ASSERT_TRUE(clip.Ok()) << clip.ErrorText();
        player->SetClip(*clip);
    }

    // At 30 frames per second, each picture of the 10 per second movie stays for three frames.
    Harness harness{1.0f / 30.0f};
    ScratchFolder scratch;
    // These point to components in the harness's world. The fixture does not own them.
    RawImage* image = nullptr;
    AudioSource* audio = nullptr;
    VideoPlayer* player = nullptr;
    int prepared = 0;
    int ended = 0;
    std::vector<std::string> errors;
};

TEST_F(VideoPlayerTest, TheMoviePreparesPlaysItsTenPicturesWithItsSoundAndEnds) {
    std::string wav = (scratch / "heard.wav").string();
    ASSERT_TRUE(AudioSystem::Of(harness.GetApp()).StartCapture(wav).Ok());
    Load(TinyMovie());
    player->SetTargetAudioSource(0, audio);
    player->Prepare();
    EXPECT_EQ(prepared, 0) << "the completion comes in a later frame";
    harness.RunFrames(1);
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(player->IsPrepared());
    // Preparing gets the movie ready but leaves it standing, since playOnAwake is off.
    EXPECT_FALSE(player->IsPlaying());

    player->Play();
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_TRUE(audio->IsPlaying());
    // Taken from the frame clock with no frame run since Play, so the length measured below does
    // not depend on how fast the machine decodes.
    double start = harness.GetClock().Time();
    ASSERT_TRUE(harness.RunUntil([&] { return !player->IsPlaying(); }, 5.0));
    EXPECT_NEAR(harness.GetClock().Time() - start, 1.0, 0.05) << "ten pictures at 10 per second";
    EXPECT_EQ(player->FramesShown(), 10u);
    EXPECT_EQ(ended, 1);
    EXPECT_TRUE(errors.empty());

    // The last picture stays in the raw image's texture: rows from the bottom up, so blue below red.
    auto texture = image->GetTexture();
    ASSERT_NE(texture, nullptr);
    // The player puts its own texture into the raw image, so both return the same object.
    EXPECT_EQ(texture, player->PictureTexture());
    ASSERT_EQ(texture->Width(), 32);
    ASSERT_EQ(texture->Height(), 24);
    // Row 0 is the lowest, so of 24 rows, row 3 lies in the bottom half and row 20 in the top
    // half. The colour limits are loose because video coding does not keep exact values.
    Color32 bottom = texture->GetPixel32(16, 3), top = texture->GetPixel32(16, 20);
    EXPECT_GT(bottom.b, 200);
    EXPECT_LT(bottom.r, 60);
    EXPECT_GT(top.r, 200);
    EXPECT_LT(top.b, 60);

    // The capture runs another half second past the end of the movie, so sound that failed to stop
    // would be recorded.
    harness.RunFrames(15);
    AudioSystem::Of(harness.GetApp()).StopCapture();
    Capture heard = ReadWav(wav);
    EXPECT_FALSE(audio->IsPlaying()) << "the sound ends with the movie";
    size_t end = heard.AudibleEnd();
    // The capture began one frame before Play, for the preparation, which shifts the end of the
    // sound by 1/30 s.
    EXPECT_NEAR(static_cast<double>(end) / heard.rate, 1.0 + 1.0 / 30, 0.1);
    // Leaves out a tenth of a second at both ends, so the silent preparation frame and the tail do
    // not disturb the measurement.
    EXPECT_NEAR(heard.Frequency(heard.rate / 10, end - heard.rate / 10), 440, 10);
}

TEST_F(VideoPlayerTest, PausingHoldsThePictureAndTheSound) {
    Load(TinyMovie());
    player->SetTargetAudioSource(0, audio);
    player->playOnAwake = true;
    player->Prepare();
    harness.RunFrames(1);
    EXPECT_TRUE(player->IsPlaying()) << "playOnAwake starts it once prepared";
    // Nine more frames are 0.3 s, so the pause falls well inside the one second movie.
    harness.RunFrames(9);
    player->Pause();
    uint64_t shown = player->FramesShown();
    float heard = audio->Time();
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_TRUE(player->IsPaused());
    // Thirty frames are as long as the whole movie. A player that ignored the pause would have
    // reached the end by now.
    harness.RunFrames(30);
    EXPECT_EQ(player->FramesShown(), shown);
    EXPECT_EQ(audio->Time(), heard);
    player->Play();
    ASSERT_TRUE(harness.RunUntil([&] { return !player->IsPlaying(); }, 5.0));
    // The count carries on over the pause, so pictures shown before it are part of the ten.
    EXPECT_EQ(player->FramesShown(), 10u);
}

TEST_F(VideoPlayerTest, ALoopingMovieStartsAgainAtItsEnd) {
    Load(TinyMovie());
    player->isLooping = true;
    // Prepare is not called first, so Play has to bring about the preparation by itself.
    player->Play();
    harness.RunFor(2.6);
    EXPECT_TRUE(player->IsPlaying());
    // The end is reported for each finished round even though the movie loops: after about 1 s and
    // 2 s.
    EXPECT_EQ(ended, 2);
    // The count starts again with each round. About 0.6 s into the third one, the pictures due at
    // 0, 0.1 and so on up to 0.5 s have been shown, which makes 6 and not 26.
    EXPECT_EQ(player->FramesShown(), 6u);
}

TEST_F(VideoPlayerTest, DamagedMoviesEndOrFailWithoutHanging) {
    Bytes movie = TinyMovie();
    Bytes cut(movie.begin(), movie.begin() + static_cast<std::ptrdiff_t>(movie.size() * 6 / 10));
    Bytes scrambled = movie;
    // XOR with a non-zero value changes each byte it touches, here every seventh one in the last
    // third of the file.
    for (size_t i = scrambled.size() * 2 / 3; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
    Bytes lyingSize = movie;
    lyingSize[lyingSize.size() / 2] ^= 0xFF; // inside the media data: its pictures decode wrongly or not at all
    struct Case {
        const char* name;
        Bytes bytes;
        bool loads; // the clip's container header reads
        // Read only for clips that load, since a row that does not load is left before playing.
        bool fails; // errorReceived instead of an end
    };
    const std::vector<Case> cases = {
        {"header without media data", MakeMp4(1000, 1000, 32, 24), true, true},
        {"cut after 60 per cent", cut, false, true},
        {"media data scrambled", scrambled, true, false},
        {"one byte flipped in the pictures", lyingSize, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one player and its listeners, so the results of the row before must be
        // cleared, or the wait below would end at once.
        errors.clear();
        ended = 0;
        auto clip = VideoClip::Load(c.bytes, c.name);
        ASSERT_EQ(clip.Ok(), c.loads) << (clip.Ok() ? "" : clip.ErrorText());
        if (!c.loads) continue;
        player->SetClip(*clip);
        player->SetTargetAudioSource(0, audio);
        player->Play();
        // Either an error or an end settles a row. The limit makes a player that does neither fail
        // the check instead of hanging.
        bool settled = harness.RunUntil([&] { return !errors.empty() || ended > 0; }, 10.0);
        EXPECT_TRUE(settled);
        EXPECT_EQ(!errors.empty(), c.fails);
        EXPECT_FALSE(player->IsPlaying());
        if (!c.fails) {
            // Damaged pictures may be missing, but none may be added to the movie's ten.
            EXPECT_LE(player->FramesShown(), 10u);
        }
    }
    // Past the header check, the decoder's own container read of a cut file ends early instead of hanging.
    auto decoder = VideoDecoder::Open(std::make_shared<const Bytes>(cut), 48000);
    // Refusing the cut file at Open is accepted too. Only a decoder that does open has to run out
    // of pictures.
    if (decoder.Ok()) {
        // The limit of 100 in the loop stops a decoder that would go on returning pictures for
        // ever.
        int pictures = 0;
        while (pictures < 100 && decoder.Value()->Next({}) == VideoDecoder::Step::Picture) ++pictures;
        EXPECT_LT(pictures, 10);
    }

    player->SetClip(nullptr);
    // Cleared after the clip is taken away, so the one error counted below comes from Prepare,
    // which reports it at once without a frame being run.
    errors.clear();
    player->Prepare();
    EXPECT_EQ(errors.size(), 1u) << "no clip";
}

} // namespace
} // namespace skiff::engine::testing
