#pragma once
// AudioGameMgr: everything the player hears, and the full-screen videos. One music channel plays a music
// set (asset paths joined by "|", played in turn for ever), effects play on pooled "AudioPlayer" children,
// named looping sounds run until stopped, and the music and sound switches persist in the stored settings
// "MUSIC" and "SOUND". Videos are shown through the bundle template "Video/VideoPlayer.prefab" on the UI
// guide layer, with the music paused meanwhile.

#include "engine/assets/AudioClip.h"
#include "engine/loop/Routine.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoPlayer.h"
#include "host/core/GameMgr.h"
#include "host/services/ButtonClickSound.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class AudioGameMgr : public GameMgr, public ButtonClickSound {
    SKIFF_COMPONENT(AudioGameMgr)
public:
    // Stored-setting keys and names that content and saved data rely on; keep them as they are.
    static constexpr std::string_view MUSIC_SET = "MUSIC"; // sic: a fixed name
    static constexpr std::string_view SOUND_SET = "SOUND"; // sic: a fixed name
    // sic: the file name the content uses
    static constexpr std::string_view VIDEO_TEMPLATE = "Video/VideoPlayer.prefab";
    static constexpr std::string_view PLAYER_NAME = "AudioPlayer"; // sic: a fixed name

    // Script-visible: the default button click sound and its volume.
    std::string CLICK_SOUND = "Audio/Sound/ui_1001.mp3"; // sic: the file name the content uses
    float volume = 0.5f;

    // ---- Music ----
    void PlayMusic(const std::string& path, float musicVolume = 1.0f) { PlayMusicSet(path, musicVolume); }
    // Records the set (also while music is off) and plays it on the music channel from its first clip. A
    // first clip that does not load leaves the channel as it was.
    void PlayMusicSet(std::string set, float musicVolume = 1.0f);
    void PauseMusic();
    void StopMusic();
    // Plays the set given before the current one, if any.
    void BackMusic();

    // ---- Effects ----
    // An empty path means CLICK_SOUND; played at `volume`.
    void PlayButClickSound(const std::string& path) override;
    // Nothing before initialisation or while sound is off. The player stays reserved for the clip's length
    // times `timescale`, then stops and returns to the pool.
    void PlaySound(const std::string& path, float soundVolume, float timescale = 1.0f);
    // Starts the looping sound under `key` (a running key keeps its player and volume); a clip that does
    // not load drops the key.
    void PlayLoopSound(const std::string& key, const std::string& path, float soundVolume = 1.0f);
    void StopLoopSound(const std::string& key);

    // ---- Video ----
    // Shows the video through the template; `callback` runs once it has finished, been stopped or paused.
    void PlayVideo(const std::string& path, std::function<void()> callback);
    void StopPlayVideo();
    // Pausing ends the video as well: the watch only lasts while the player plays.
    void PausePlayVideo();

    // ---- Switches ----
    bool MEnable() const { return menable; }
    void SetMEnable(bool enable);
    bool SEnable() const { return senable; }
    void SetSEnable(bool enable);

    // ---- State (read by host code and tests) ----
    engine::AudioSource* MusicChannel() const { return audio.Get(); }
    const std::optional<std::string>& Music() const { return music; }
    const std::optional<std::string>& Backup() const { return backup; }
    size_t IdlePlayers() const { return queue.size(); }
    engine::AudioSource* LoopPlayer(const std::string& key) const;
    engine::ScreenObject* VideoObject() const { return videoplayer.Get(); }

protected:
    void Start() override;

private:
    // The timed play of a clip on a player: the completion runs once the clip's length (over the player's
    // pitch, times `timescale`) has passed, or at once for no clip.
    engine::Routine Play(engine::Ref<engine::AudioSource> player, std::shared_ptr<engine::AudioClip> clip,
                         float timescale, std::function<void()> completion);
    std::shared_ptr<engine::AudioClip> Load(const std::string& path);
    engine::AudioSource* TakePlayer();
    void ReleasePlayer(engine::AudioSource* player);
    void AdvanceMusic();
    void WriteSwitch(std::string_view key, bool on);

    void OnVideoPrepared();
    engine::Routine WatchVideo();
    engine::Routine FinishVideoNextFrame();
    void FinishVideo();
    engine::VideoPlayer* CurrentVideoPlayer() const;

    engine::Ref<engine::AudioSource> audio;
    std::map<std::string, std::shared_ptr<engine::AudioClip>> dict;
    std::map<std::string, engine::Ref<engine::AudioSource>> loops;
    std::deque<engine::Ref<engine::AudioSource>> queue;
    engine::Ref<engine::ScreenObject> videoplayer;
    std::function<void()> videoplaycallback;
    bool menable = true;
    bool senable = true;
    std::optional<std::string> music;
    std::optional<std::string> backup;
    std::vector<std::string> mSetClips;
    size_t mSetIndex = 0;
};

} // namespace skiff::host
