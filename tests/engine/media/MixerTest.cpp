// The mixer heard through the WAV capture of the frame clock's null sink: volumes, sums, silence of
// stopped sources, saturation, resampling and pitch, loops, streamed music, pause, bad clips, and the
// audio device path on SDL's dummy driver.
#include "MediaTestSupport.h"

#include "engine/media/AudioMixer.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/ClipSamples.h"
#include "support/Harness.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace skiff::engine::testing {
namespace {

using skiff::test::ScratchFolder;
using skiff::testing::Harness;

// Tests that need a single run share this fixture's harness. Table tests build a fresh Harness for
// each row instead, because sources left in the world by one row would be heard in the next.
class MixerTest : public ::testing::Test {
protected:
    // Makes a new object for each call, so a test can layer several sources. The source is
    // returned stopped: nothing is heard until the caller plays it, and pitch and loop keep their
    // defaults.
    AudioSource& NewSource(std::shared_ptr<AudioClip> clip, float volume = 1.0f) {
        AudioSource& source = harness.GetWorld().CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(std::move(clip));
        source.SetVolume(volume);
        return source;
    }
    // A failed ASSERT_TRUE leaves only this helper. The test body carries on, already marked as
    // failed.
    void StartCapture() { ASSERT_TRUE(AudioSystem::Of(harness.GetApp()).StartCapture(wavPath).Ok()); }
    // Stops the capture before reading, so that the file is no longer being written when ReadWav
    // opens it.
    Capture FinishCapture() {
        AudioSystem::Of(harness.GetApp()).StopCapture();
        return ReadWav(wavPath);
    }

    Harness harness;
    ScratchFolder scratch;
    // Has to stay below scratch: members are initialised in the order of their declaration, and
    // this path is built from the folder.
    std::string wavPath = (scratch / "heard.wav").string();
};

TEST_F(MixerTest, VolumesScaleAndSourcesSumWhileStoppedOnesAreSilent) {
    struct Case {
        const char* name;
        std::vector<float> playing; // volumes of sources that play
        int stopped;                // sources played and stopped again
        // All sources play the same clip in step, so the expected peak is the sum of the playing
        // volumes times 0.5. For {0.25, 0.5, 0.25} that is 1.0 x 0.5 = 0.5.
        float peak;                 // of the 0.5 sine
    };
    const Case cases[] = {
        {"one at full volume", {1.0f}, 0, 0.5f},  {"one at half volume", {0.5f}, 0, 0.25f},
        {"two sum", {0.5f, 0.5f}, 0, 0.5f},       {"three of different volumes sum", {0.25f, 0.5f, 0.25f}, 0, 0.5f},
        {"a stopped one is silent", {}, 1, 0.0f}, {"a stopped one adds nothing", {0.5f}, 2, 0.25f},
    };
    // One second of sound against a third of a second of capture, so no source reaches its end
    // during a row.
    auto clip = SineClip(1, 48000, 48000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        AudioSystem& system = AudioSystem::Of(fresh.GetApp());
        ASSERT_TRUE(system.StartCapture(wavPath).Ok());
        for (float volume : c.playing) {
            auto& source = fresh.GetWorld().CreateObject("Speaker").AddComponent<AudioSource>();
            source.SetClip(clip);
            source.SetVolume(volume);
            source.Play();
        }
        // These play at the default volume. If the two stopped ones of the last row were still
        // mixed, the sum would be 0.25 + 2 x 0.5, far from the expected 0.25.
        for (int i = 0; i < c.stopped; ++i) {
            auto& source = fresh.GetWorld().CreateObject("Stopped").AddComponent<AudioSource>();
            source.SetClip(clip);
            source.Play();
            source.Stop();
            EXPECT_FALSE(source.IsPlaying());
        }
        fresh.RunFrames(10);
        system.StopCapture();
        Capture heard = ReadWav(wavPath);
        EXPECT_EQ(heard.rate, 48000);
        EXPECT_EQ(heard.channels, 2);
        // A frame holds one sample per channel, so the count does not double for stereo: 10 x
        // 48000 / 30 = 16000.
        EXPECT_EQ(heard.Frames(), 16000u) << "ten frames of 1/30 s";
        EXPECT_NEAR(heard.Peak(), c.peak, 0.002f);
    }
}

TEST_F(MixerTest, ALoudSumSaturatesInsteadOfWrappingAround) {
    // The clip has the capture's rate and two channels, and the capture starts before the sources
    // play. Frame i of the capture can therefore be compared with frame i of the clip.
    auto clip = SineClip(2, 48000, 48000);
    StartCapture();
    for (int i = 0; i < 4; ++i) NewSource(clip).Play(); // 4 x 0.5 = twice the full scale
    harness.RunFrames(6);
    Capture heard = FinishCapture();
    auto reference = clip->DecodeAll().Value();
    size_t wrongSign = 0, saturated = 0;
    for (size_t i = 0; i < heard.Frames(); ++i) {
        // The decoded samples are interleaved, left then right, so the left sample of frame i sits
        // at i * 2.
        float expected = reference[i * 2];
        float got = heard.Left(i);
        // Samples close to a zero crossing are left out, since rounding alone could change their
        // sign there.
        if (std::fabs(expected) > 0.05f && (expected > 0) != (got > 0)) ++wrongSign;
        // Four sources turn 0.3 into 1.2, which is past full scale, so such a sample has to sit at
        // the limit.
        if (std::fabs(expected) > 0.3f && std::fabs(got) > 0.999f) ++saturated;
    }
    EXPECT_EQ(wrongSign, 0u) << "a wrapped sample flips its sign";
    // A sine of amplitude 0.5 is beyond 0.3 for about 59 per cent of its period, so a quarter of
    // the frames is a loose lower bound.
    EXPECT_GT(saturated, heard.Frames() / 4);
    EXPECT_LE(heard.Peak(), 1.0f);
}

TEST_F(MixerTest, ResamplingAndPitchSetTheLengthAndTheFrequency) {
    struct Case {
        const char* name;
        int rate;
        int frames;
        float pitch;
        // This is frames / rate / pitch. For the last row, 6000 / 24000 / 0.5 = 0.5 s, and the
        // pitch takes the 440 Hz tone to 220 Hz.
        double seconds; // heard
        double hertz;
    };
    const Case cases[] = {
        {"44.1 kHz clip", 44100, 22050, 1.0f, 0.5, 440},
        {"22.05 kHz mono clip", 22050, 11025, 1.0f, 0.5, 440},
        {"pitch 2", 48000, 24000, 2.0f, 0.25, 880},
        {"pitch 0.5 on a 24 kHz clip", 24000, 6000, 0.5f, 0.5, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Harness fresh;
        AudioSystem& system = AudioSystem::Of(fresh.GetApp());
        ASSERT_TRUE(system.StartCapture(wavPath).Ok());
        auto& source = fresh.GetWorld().CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(SineClip(1, c.rate, c.frames));
        source.SetPitch(c.pitch);
        source.Play();
        // Thirty frames are one second, twice the longest row, so each source runs out by itself
        // and the capture ends in silence.
        fresh.RunFrames(30);
        EXPECT_FALSE(source.IsPlaying()) << "the clip has ended";
        system.StopCapture();
        Capture heard = ReadWav(wavPath);
        // The capture runs on after the clip, so the length is taken from the last audible frame
        // and not from the size of the file.
        double heardSeconds = static_cast<double>(heard.AudibleEnd()) / heard.rate;
        EXPECT_NEAR(heardSeconds, c.seconds, 0.005);
        EXPECT_NEAR(heard.Frequency(0, heard.AudibleEnd()), c.hertz, c.hertz * 0.02);
        EXPECT_NEAR(heard.Peak(), 0.5f, 0.01f);
    }
}

TEST_F(MixerTest, LoopsAndStreamedMusicPlayWithoutGaps) {
    // 0.1 s looped, and 20 s of music at 8 kHz, which is streamed rather than decoded whole.
    auto shortClip = SineClip(1, 48000, 4800, "short");
    auto music = SineClip(2, 8000, 160000, "music");
    // Guards the premise of the test: if the threshold rose above 20 s, the music would be decoded
    // whole and streaming would go unchecked.
    ASSERT_GT(music->Length(), STREAM_ABOVE_SECONDS);
    for (auto clip : {shortClip, music}) {
        SCOPED_TRACE(clip->Name());
        Harness fresh;
        AudioSystem& system = AudioSystem::Of(fresh.GetApp());
        ASSERT_TRUE(system.StartCapture(wavPath).Ok());
        auto& source = fresh.GetWorld().CreateObject("Speaker").AddComponent<AudioSource>();
        source.SetClip(clip);
        source.SetLoop(true);
        source.Play();
        // Two seconds are twenty rounds of the short clip. Its 0.1 s holds 44 whole periods of 440
        // Hz, so the end joins the start without a jump and the wave has no natural break at the
        // seam.
        fresh.RunFrames(60);
        EXPECT_TRUE(source.IsPlaying());
        if (clip == music) {
            // The music is only a tenth of the way through, so its time is the plain elapsed time
            // with no wrap.
            EXPECT_NEAR(source.Time(), 2.0f, 0.01f);
        } else {
            EXPECT_LE(source.Time(), shortClip->Length()) << "looped back into the clip";
        }
        system.StopCapture();
        Capture heard = ReadWav(wavPath);
        ASSERT_EQ(heard.Frames(), 96000u);
        // A gap at a loop seam or between streamed blocks would show up as a longer run of
        // silence.
        EXPECT_LE(heard.LongestSilence(0, heard.Frames()), 4u) << "the sine only touches zero";
        EXPECT_NEAR(heard.Frequency(0, heard.Frames()), 440, 5);
        EXPECT_NEAR(heard.Peak(), 0.5f, 0.01f);
    }
}

TEST_F(MixerTest, StreamedSamplesReadTheSameFramesAsTheWholeDecode) {
    auto music = SineClip(2, 8000, 160000, "music");
    // The whole decode is the reference: whatever position the stream is asked for, it has to
    // return these exact samples.
    auto whole = music->DecodeAll().Value();
    auto stream = StreamedSamples::Open(*music);
    ASSERT_NE(stream, nullptr);
    // In order, across block boundaries, then a jump back (a loop) and a jump forward.
    for (uint64_t first : {0ull, 8000ull, 8190ull, 20000ull, 3ull, 150000ull, 159990ull}) {
        // A read may return less than it was asked for. From frame 159990 only ten frames are
        // left, so the loop below compares as many samples as came back.
        auto view = stream->Read(first, 5000);
        ASSERT_FALSE(view.empty()) << first;
        for (size_t i = 0; i < view.size(); ++i) ASSERT_EQ(view[i], whole[first * 2 + i]) << first << " + " << i;
    }
    // The clip has frames 0 to 159999, so 160000 is the first position past the end, and an empty
    // view is how the end is reported.
    EXPECT_TRUE(stream->Read(160000, 10).empty());
}

TEST_F(MixerTest, PauseHoldsThePlaceAndUnPauseGoesOn) {
    auto& source = NewSource(SineClip(1, 48000, 96000));
    source.Play();
    harness.RunFrames(15);
    source.Pause();
    float paused = source.Time();
    // Fifteen frames are 0.5 s. The tolerance is a little more than one frame of 0.033 s.
    EXPECT_NEAR(paused, 0.5f, 0.04f);
    EXPECT_FALSE(source.IsPlaying());
    // The capture opens only after the pause, so anything audible in it must come from the paused
    // source.
    StartCapture();
    harness.RunFrames(15);
    EXPECT_EQ(source.Time(), paused);
    EXPECT_EQ(FinishCapture().Peak(), 0.0f) << "a paused source is silent";
    source.UnPause();
    harness.RunFrames(15);
    EXPECT_NEAR(source.Time(), paused + 0.5f, 0.04f);
    // A second UnPause on a source that is already playing must leave it playing.
    source.UnPause();
    EXPECT_TRUE(source.IsPlaying());
}

TEST_F(MixerTest, CutAndUndecodableClipsPlayWhatTheyHoldAndStop) {
    Bytes sound = MakeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 48000);
    // The samples take 96000 bytes and the header is small beside them, so a quarter of the file
    // holds about 12000 frames, or 0.25 s.
    Bytes cut(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(sound.size() / 4));
    auto clip = AudioClip::Load(cut, "cut");
    ASSERT_TRUE(clip.Ok()) << "the header still promises a second";
    StartCapture();
    auto& source = NewSource(*clip);
    source.Play();
    // Runs for 1.5 s, longer than the second the header promises, so the source must have stopped
    // whichever length it goes by.
    harness.RunFrames(45);
    EXPECT_FALSE(source.IsPlaying());
    Capture heard = FinishCapture();
    EXPECT_NEAR(static_cast<double>(heard.AudibleEnd()) / heard.rate, 0.25, 0.01) << "a quarter of the bytes";

    // Bytes that merely start like a WAV are refused at load, so no clip comes out of them to be
    // played.
    EXPECT_FALSE(AudioClip::Load(ToBytes("RIFF....WAVEfmt nonsense"), "junk").Ok());
    source.SetClip(nullptr);
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "nothing to play";
}

TEST_F(MixerTest, NotANumberInAClipIsSilenceAndInfinitiesSaturate) {
    // Every third sample NaN, the next one minus infinity, the rest 0.25, beside a clean sine.
    std::vector<float> samples(4800, 0.25f);
    for (size_t i = 0; i < samples.size(); i += 3) samples[i] = std::nanf("");
    for (size_t i = 1; i < samples.size(); i += 3) samples[i] = -INFINITY;
    auto clip = AudioClip::Load(FloatWav((scratch / "damaged.wav").string(), samples), "damaged");
    ASSERT_TRUE(clip.Ok()) << clip.ErrorText();
    AudioMixer mixer(48000);
    // Drives a mixer of its own, with no harness or clock, so that the exact output of each frame
    // can be checked.
    for (auto source : {std::shared_ptr<SampleSource>(DecodedSamples::Decode(*clip.Value())),
                        std::shared_ptr<SampleSource>(DecodedSamples::Decode(*SineClip(1, 48000, 4800)))}) {
        auto voice = mixer.AddVoice();
        // The voice's fields are set while the guard is held. It is released at the end of each
        // pass, before the next AddVoice and before Mix.
        auto lock = mixer.Guard();
        voice->source = source;
        voice->state = VoiceState::Playing;
    }
    // 3000 stereo frames, fewer than the 4800 of either clip, so neither voice ends within the
    // mix.
    std::vector<float> out(2 * 3000);
    mixer.Mix(out);
    for (size_t frame = 0; frame < 3000; ++frame) {
        float left = out[2 * frame];
        ASSERT_FALSE(std::isnan(left)) << frame;
        // A NaN silences the whole frame: the sine beside it is not heard there either.
        if (frame % 3 == 0) {
            EXPECT_EQ(left, 0.0f) << frame;
        } else if (frame % 3 == 1) {
            // Minus infinity plus any sine value is still minus infinity, which is limited to -1.
            EXPECT_EQ(left, -1.0f) << frame;
        }
    }
}

TEST_F(MixerTest, TheAudioDevicePullsTheMixFromItsOwnThread) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver variable has to be set before the device opens, because SDL chooses its driver
    // when its audio starts.
    AudioSystem& system = AudioSystem::Of(harness.GetApp());
    ASSERT_TRUE(system.OpenDevice()) << "SDL's dummy driver is always there";
    auto& source = NewSource(SineClip(1, 48000, 480000));
    source.Play();
    // The device may already have mixed frames since it opened, so progress is measured from this
    // count and not from zero.
    uint64_t before = system.Mixer().FramesMixed();
    // The frame clock does not mix while the device does: only the device's thread moves the count on.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The deadline turns a device thread that never mixes into a failed check below instead of an
    // endless wait.
    while (system.Mixer().FramesMixed() < before + 4096 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(system.Mixer().FramesMixed(), before + 4096);
    EXPECT_GT(source.Time(), 0.0f);
    system.CloseDevice();
    // Read after the device is closed, so that the three clock frames of 1600 each account for
    // exactly the 4800 added.
    uint64_t mixed = system.Mixer().FramesMixed();
    harness.RunFrames(3);
    EXPECT_EQ(system.Mixer().FramesMixed(), mixed + 4800) << "closed, the frame clock mixes again";
    ::unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace skiff::engine::testing
