// The audio manager on a launched host with real bundles: music sets and their switch, effects and their
// pool, looping sounds and the sound switch, the click sound, and the video template flow with its
// failures. Times run on the manual clock, 1/30 s per frame.
#include "MediaHost.h"

#include "engine/io/StoredSettings.h"
#include "engine/media/AudioSource.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/ButtonClickSound.h"
#include "host/services/DepthGameMgr.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

// Checks the audio manager by what its audio sources do as the manual clock advances. Music runs
// on one channel, read through ChannelClip, while effects and loops use child objects that return
// to a pool, seen through Players and IdlePlayers. The fixture initialises the manager first,
// because effects are refused until then. The video cases count callbacks and watch the music
// pause and resume around the video.
constexpr const char* A = "Audio/Music/a.wav";
constexpr const char* B = "Audio/Music/b.wav";
constexpr const char* HIT = "Audio/Sound/hit.wav";
constexpr const char* RAIN = "Audio/Loop/rain.wav";
constexpr const char* WIND = "Audio/Loop/wind.wav";
constexpr const char* MISSING = "Audio/Music/missing.wav";

class AudioGameMgrTest : public MediaHostTest {
protected:
    void SetUp() override {
        Launch();
        audio = MgrUtil::GetAudioGameMgr();
        // A fatal failure in SetUp keeps the test body from running, so the cases use the pointer
        // unchecked.
        ASSERT_NE(audio, nullptr);
        ASSERT_NE(audio->MusicChannel(), nullptr) << "made at the component start";
        audio->Initialize();
    }
    // A channel without a clip reads as an empty string, so a comparison fails with readable text
    // instead of a null access.
    std::string ChannelClip() const {
        auto clip = audio->MusicChannel()->Clip();
        return clip != nullptr ? clip->Name() : "";
    }
    // Objects marked for destruction can still be listed as children, hence the filter. Idle
    // players stay children while pooled and are included, so this gives the size of the pool and
    // not the number of sounds playing.
    std::vector<engine::AudioSource*> Players() const {
        std::vector<engine::AudioSource*> players;
        for (const auto& child : audio->GetScreenObject().Children())
            if (child->Name() == AudioGameMgr::PLAYER_NAME && !child->IsPendingDestroy())
                players.push_back(child->GetComponent<engine::AudioSource>());
        return players;
    }
    // The default of -1 tells a key that was never stored from a stored 0.
    int64_t Stored(std::string_view key) { return GameConst::Settings()->GetInt(key, -1); }

    AudioGameMgr* audio = nullptr;
};

TEST_F(AudioGameMgrTest, MusicSetWhileDisabledIsRecordedAndPlaysAtFullVolumeWhenEnabled) {
    audio->SetMEnable(false);
    EXPECT_EQ(Stored(AudioGameMgr::MUSIC_SET), 0);
    // The 0.3 asked for while music is off is not remembered: enabling it below plays the set at
    // 1.0.
    audio->PlayMusicSet(A, 0.3f);
    EXPECT_EQ(audio->Music(), A);
    EXPECT_FALSE(audio->MusicChannel()->IsPlaying());

    audio->SetMEnable(true);
    EXPECT_EQ(Stored(AudioGameMgr::MUSIC_SET), 1);
    EXPECT_TRUE(audio->MusicChannel()->IsPlaying());
    EXPECT_EQ(ChannelClip(), "a");
    EXPECT_EQ(audio->MusicChannel()->Volume(), 1.0f);
    EXPECT_TRUE(audio->MusicChannel()->Loop());

    audio->SetMEnable(false);
    EXPECT_FALSE(audio->MusicChannel()->IsPlaying()) << "disabling stops the music";
}

TEST_F(AudioGameMgrTest, BackMusicAlternatesBetweenTheLastTwoSets) {
    audio->BackMusic();
    EXPECT_FALSE(audio->Music().has_value()) << "nothing recorded, nothing to go back to";
    audio->PlayMusicSet(A);
    audio->PlayMusicSet(B);
    const char* expected[] = {"a", "b", "a"};
    // After A and then B, B is current and A is the backup. Each call swaps the two, so the clips
    // run a, b, a and leave B as the backup.
    for (const char* clip : expected) {
        audio->BackMusic();
        EXPECT_EQ(ChannelClip(), clip);
    }
    EXPECT_EQ(audio->Music(), A);
    EXPECT_EQ(audio->Backup(), B);
}

TEST_F(AudioGameMgrTest, AMusicSetPlaysItsClipsInTurnAndSkipsOnesThatDoNotLoad) {
    struct Moment {
        double at; // seconds after the start
        const char* clip;
    };
    struct Case {
        std::string set;
        std::vector<Moment> moments;
    };
    // a lasts 0.5 s and b 0.3 s.
    const Case cases[] = {
        {std::string(A) + "|" + B, {{0.2, "a"}, {0.65, "b"}, {0.95, "a"}, {1.45, "b"}}},
        {std::string(A) + "|" + MISSING, {{0.2, "a"}, {0.65, "a"}, {1.2, "a"}}},
        {A, {{0.4, "a"}, {0.9, "a"}}},
    };
    // In the first set, a plays until 0.5 s, b until 0.8, a until 1.3 and b until 1.6, so the
    // sampled moments lie well inside each clip and tolerate a few frames of lag. Where the second
    // entry does not load, a follows itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        audio->PlayMusicSet(c.set, 0.6f);
        double start = Time();
        for (const Moment& moment : c.moments) {
            // Running only the time still left to the moment keeps the rounding to whole frames
            // from adding up over the samples.
            RunFor(moment.at - (Time() - start));
            EXPECT_EQ(ChannelClip(), moment.clip) << "at " << moment.at;
            EXPECT_TRUE(audio->MusicChannel()->IsPlaying());
            EXPECT_EQ(audio->MusicChannel()->Volume(), 0.6f) << "the volume stays as set";
        }
    }
    std::string playing = ChannelClip();
    audio->PlayMusicSet(MISSING);
    EXPECT_EQ(ChannelClip(), playing) << "a first clip that does not load changes nothing";
    audio->PauseMusic();
    EXPECT_FALSE(audio->MusicChannel()->IsPlaying());
    RunFor(1.0);
    EXPECT_EQ(ChannelClip(), playing) << "a paused set does not move on";
}

TEST_F(AudioGameMgrTest, ASetWhoseClipsAllVanishStopsInsteadOfSpinning) {
    audio->PlayMusicSet(std::string(A) + "|" + B);
    // A restart closes every bundle with its objects: no clip of the set loads any more.
    MgrUtil::GetAssetGameMgr()->UnloadAllAssetBundle(true);
    GameConst::GameState = true; // the packaged folder holds nothing
    // Passes the 0.5 s of the first clip, so the manager must look for a next one and finds that
    // none loads.
    RunFor(0.6);
    EXPECT_TRUE(log.Contains("no clip of the music set"));
}

TEST_F(AudioGameMgrTest, EffectsHoldTheirPlayerForTheTimeScaleAndReturnItToThePool) {
    // The third argument scales how long the player is held: 0.5 of a one-second clip is 0.5 s.
    // The checks at 0.45 s and 0.55 s lie on either side of that.
    audio->PlaySound(HIT, 0.8f, 0.5f);
    ASSERT_EQ(Players().size(), 1u);
    engine::AudioSource* player = Players()[0];
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->Volume(), 0.8f);
    RunFor(0.45);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(audio->IdlePlayers(), 0u);
    RunFor(0.1);
    EXPECT_FALSE(player->IsPlaying()) << "half of the one-second clip";
    EXPECT_EQ(audio->IdlePlayers(), 1u);

    // A scale of 2 holds the player for 2 s although the clip ends after 1 s. At 1.5 s it is
    // silent but not idle, and at 2.05 s it is back in the pool.
    audio->PlaySound(HIT, 1.0f, 2.0f);
    EXPECT_EQ(Players().size(), 1u) << "the idle player is reused";
    RunFor(1.5);
    EXPECT_FALSE(player->IsPlaying()) << "the clip itself has ended";
    EXPECT_EQ(audio->IdlePlayers(), 0u) << "but the player stays reserved";
    RunFor(0.55);
    EXPECT_EQ(audio->IdlePlayers(), 1u);

    // The first call takes the idle player and the second finds none, so the pool grows to two.
    audio->PlaySound(HIT, 1.0f);
    audio->PlaySound(HIT, 1.0f);
    EXPECT_EQ(Players().size(), 2u) << "the pool grows to the effects playing at once";
    // Both players are busy, so a third is made before the clip turns out not to load. It goes
    // straight back, which leaves one idle.
    audio->PlaySound(MISSING, 1.0f);
    EXPECT_EQ(Players().size(), 3u);
    EXPECT_EQ(audio->IdlePlayers(), 1u) << "a clip that does not load frees its player at once";
}

TEST_F(AudioGameMgrTest, EffectsAreRefusedBeforeInitialisationAndWhileSoundIsOff) {
    AudioGameMgr& fresh = App().GetWorld().CreateObject("Second").AddComponent<AudioGameMgr>();
    // The frame lets the new component start; Initialize is deliberately not called, so the
    // refusal is due to that alone.
    RunFrames(1);
    fresh.PlaySound(HIT, 1.0f);
    EXPECT_EQ(fresh.GetScreenObject().ChildCount(), 0u) << "not initialised";

    audio->SetSEnable(false);
    EXPECT_EQ(Stored(AudioGameMgr::SOUND_SET), 0);
    audio->PlaySound(HIT, 1.0f);
    // An empty path asks for the default click sound, which obeys the same switch.
    audio->PlayButClickSound("");
    EXPECT_TRUE(Players().empty());
}

TEST_F(AudioGameMgrTest, TheSwitchesAreReadFromStoredSettingsAtTheComponentStart) {
    struct Case {
        int64_t music, sound; // -1: not stored
        bool menable, senable;
    };
    // A missing value counts as on and so does 1. Anything else is off, as the stored 2 shows.
    const Case cases[] = {{-1, -1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {2, 1, false, true}};
    for (const Case& c : cases) {
        engine::StoredSettings& settings = *GameConst::Settings();
        // Cleared for each case, or the values of the previous one would still be there when -1
        // stands for nothing stored.
        settings.DeleteAll();
        if (c.music >= 0) settings.SetInt(AudioGameMgr::MUSIC_SET, c.music);
        if (c.sound >= 0) settings.SetInt(AudioGameMgr::SOUND_SET, c.sound);
        AudioGameMgr& fresh = App().GetWorld().CreateObject("Fresh").AddComponent<AudioGameMgr>();
        RunFrames(1);
        EXPECT_EQ(fresh.MEnable(), c.menable) << c.music;
        EXPECT_EQ(fresh.SEnable(), c.senable) << c.sound;
    }
}

TEST_F(AudioGameMgrTest, TheSoundSwitchMutesLoopsAndRestoresThemAtFullVolume) {
    audio->PlayLoopSound("rain", RAIN, 0.3f);
    engine::AudioSource* rain = audio->LoopPlayer("rain");
    ASSERT_NE(rain, nullptr);
    EXPECT_EQ(rain->Volume(), 0.3f);
    EXPECT_TRUE(rain->Loop());
    audio->SetSEnable(false);
    EXPECT_EQ(rain->Volume(), 0.0f);
    audio->PlayLoopSound("wind", WIND, 0.7f);
    engine::AudioSource* wind = audio->LoopPlayer("wind");
    ASSERT_NE(wind, nullptr);
    EXPECT_EQ(wind->Volume(), 0.0f) << "started while sound is off";
    // Switching off a second time must not disturb the later restore. Both loops then come back at
    // 1.0, not at the 0.3 and 0.7 they were started with.
    audio->SetSEnable(false);
    audio->SetSEnable(true);
    EXPECT_EQ(rain->Volume(), 1.0f);
    EXPECT_EQ(wind->Volume(), 1.0f);
    RunFor(1.0);
    EXPECT_TRUE(rain->IsPlaying()) << "loops play on after their timed play";
}

TEST_F(AudioGameMgrTest, AReusedLoopKeyKeepsItsPlayerAndVolume) {
    audio->PlayLoopSound("weather", RAIN, 0.4f);
    engine::AudioSource* player = audio->LoopPlayer("weather");
    // Moves the first clip on, so that the position near zero below can only come from the change
    // of clip.
    RunFor(0.2);
    // Under a key already in use only the clip changes: the 0.9 is ignored and the volume stays at
    // 0.4.
    audio->PlayLoopSound("weather", WIND, 0.9f);
    EXPECT_EQ(audio->LoopPlayer("weather"), player);
    EXPECT_EQ(player->Volume(), 0.4f);
    EXPECT_EQ(player->Clip()->Name(), "wind");
    EXPECT_NEAR(player->Time(), 0.0f, 0.001f) << "the new clip starts from its beginning";

    // The player is stopped, its loop flag cleared and the key dropped before it returns to the
    // pool; otherwise a later effect that reuses it would repeat.
    audio->PlayLoopSound("weather", MISSING, 1.0f);
    EXPECT_EQ(audio->LoopPlayer("weather"), nullptr) << "a clip that does not load drops the key";
    EXPECT_FALSE(player->IsPlaying());
    EXPECT_FALSE(player->Loop());
    EXPECT_EQ(audio->IdlePlayers(), 1u);

    audio->PlayLoopSound("weather", RAIN);
    EXPECT_EQ(audio->IdlePlayers(), 0u);
    audio->StopLoopSound("weather");
    // An unknown key is ignored: the idle count below is still one, from the loop that was really
    // stopped.
    audio->StopLoopSound("never started");
    EXPECT_EQ(audio->IdlePlayers(), 1u);
    EXPECT_FALSE(player->IsPlaying());
}

TEST_F(AudioGameMgrTest, TheDefaultClickSoundPlaysAtTheVolumeField) {
    ASSERT_EQ(ButtonClickSound::Find(), audio) << "the listeners' way to the click sound";
    ButtonClickSound::Find()->PlayButClickSound("");
    ASSERT_EQ(Players().size(), 1u);
    EXPECT_EQ(Players()[0]->Clip()->Name(), "ui_1001");
    EXPECT_EQ(Players()[0]->Volume(), 0.5f);

    audio->volume = 0.25f;
    audio->PlayButClickSound(HIT);
    // No frame has run since the first click, so its player is still busy and this sound gets the
    // second one.
    EXPECT_EQ(Players()[1]->Clip()->Name(), "hit");
    EXPECT_EQ(Players()[1]->Volume(), 0.25f);

    // With the default cleared, an empty path names no clip, and no player is taken from the pool
    // or made.
    audio->CLICK_SOUND.clear();
    audio->PlayButClickSound("");
    EXPECT_EQ(Players().size(), 2u) << "no default, no sound";
}

// ---- Video ----

class AudioGameMgrVideoTest : public AudioGameMgrTest {
protected:
    // Counts the calls instead of setting a flag, so a callback that ran twice would be noticed.
    void PlayVideo(const std::string& path) {
        audio->PlayVideo(path, [this] { ++callbacks; });
    }
    int callbacks = 0;
};

TEST_F(AudioGameMgrVideoTest, AVideoPlaysOnTheGuideLayerWithTheMusicPausedAndEnds) {
    audio->PlayMusicSet(A);
    PlayVideo("Video/tiny.mp4");
    engine::ScreenObject* shown = audio->VideoObject();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->Parent(), &MgrUtil::GetDepthGameMgr()->UIGuide()->GetScreenObject());
    // The start of playback and the pausing of the music are looked for only after a frame has
    // run.
    RunFrames(1);
    EXPECT_TRUE(log.Contains("开始播放"));
    EXPECT_TRUE(audio->MusicChannel()->IsPaused()) << "the music waits for the video";
    auto* player = shown->GetComponentInChildren<engine::VideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_NE(player->GetTargetAudioSource(0), nullptr);

    double start = Time();
    // At 1/30 s per frame, 90 frames are three seconds, well past the one-second video, so a video
    // that never ends fails the case instead of hanging it.
    for (int i = 0; i < 90 && callbacks == 0; ++i) RunFrames(1);
    EXPECT_EQ(callbacks, 1);
    EXPECT_NEAR(Time() - start, 1.0, 0.1);
    EXPECT_TRUE(log.Contains("播放完成"));
    EXPECT_EQ(audio->VideoObject(), nullptr);
    EXPECT_EQ(MgrUtil::GetDepthGameMgr()->UIGuide()->GetScreenObject().ChildCount(), 0u);
    EXPECT_TRUE(audio->MusicChannel()->IsPlaying()) << "the music resumes";
}

TEST_F(AudioGameMgrVideoTest, PausingOrStoppingAVideoEndsIt) {
    struct Case {
        const char* line;
        std::function<void(AudioGameMgr&)> action;
    };
    // Pausing is as final as stopping: both take the video down, call back once and let the music
    // resume.
    const Case cases[] = {{"暂停播放", [](AudioGameMgr& self) { self.PausePlayVideo(); }},
                          {"停止播放", [](AudioGameMgr& self) { self.StopPlayVideo(); }}};
    audio->PlayMusicSet(A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        callbacks = 0;
        PlayVideo("Video/tiny.mp4");
        RunFrames(5);
        ASSERT_TRUE(audio->MusicChannel()->IsPaused());
        c.action(*audio);
        EXPECT_TRUE(log.Contains(c.line));
        RunFrames(2);
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(audio->VideoObject(), nullptr);
        EXPECT_TRUE(audio->MusicChannel()->IsPlaying());
    }
    // With no video left both calls do nothing, so the pause line is still counted once, from the
    // first case.
    audio->PausePlayVideo();
    audio->StopPlayVideo();
    EXPECT_EQ(log.Count("暂停播放"), 1u) << "no video, nothing to pause";
}

TEST_F(AudioGameMgrVideoTest, VideosThatCannotPlayAreTakenDownAndCallBack) {
    // A file that cannot be decoded and one that does not exist end the same way. The callback
    // still comes, so a caller waiting for the end of the video can go on.
    for (const char* path : {"Video/broken.mp4", "Video/missing.mp4"}) {
        SCOPED_TRACE(path);
        callbacks = 0;
        PlayVideo(path);
        RunFrames(3);
        EXPECT_EQ(callbacks, 1);
        EXPECT_EQ(audio->VideoObject(), nullptr);
    }
}

// Has its own fixture because the video template is chosen at launch, and the other fixture's
// SetUp has already launched with the default one.
class AudioGameMgrPlayerlessTest : public MediaHostTest {};

TEST_F(AudioGameMgrPlayerlessTest, ATemplateWithoutAPlayerIsTakenDownAtOnce) {
    Launch(VideoTemplate::WithoutPlayer);
    AudioGameMgr* audio = MgrUtil::GetAudioGameMgr();
    int callbacks = 0;
    audio->PlayVideo("Video/tiny.mp4", [&] { ++callbacks; });
    // No frame has run since the call, so the callback came from within PlayVideo itself. Callers
    // must be ready for it before PlayVideo returns.
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(audio->VideoObject(), nullptr);
    EXPECT_TRUE(log.Contains("has no video player"));
}

} // namespace
} // namespace skiff::host::testing
