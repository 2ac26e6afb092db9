// The audio manager's music, effects, looping sounds and switches.
#include "host/services/AudioGameMgr.h"

#include "engine/io/Log.h"
#include "engine/io/StoredSettings.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"

namespace skiff::host {

namespace {
constexpr const char* MUSIC_ROUTINE = "music";

std::vector<std::string> SplitSet(const std::string& set) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t bar = set.find('|', start);
        parts.push_back(set.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}
} // namespace

void AudioGameMgr::Start() {
    audio = engine::Ref<engine::AudioSource>(&GetScreenObject().AddComponent<engine::AudioSource>());
    audio->playOnAwake = false;
    dict.clear();
    loops.clear();
    queue.clear();
    engine::StoredSettings* settings = GameConst::Settings();
    menable = settings == nullptr || settings->GetInt(MUSIC_SET, 1) == 1;
    senable = settings == nullptr || settings->GetInt(SOUND_SET, 1) == 1;
}

// ---- Clips and timed plays ----

std::shared_ptr<engine::AudioClip> AudioGameMgr::Load(const std::string& path) {
    // A clip destroyed by a restart (its bundle closed with its objects) counts as absent.
    if (auto found = dict.find(path); found != dict.end() && found->second->IsAlive()) return found->second;
    AssetGameMgr* assets = MgrUtil::GetAssetGameMgr();
    if (assets == nullptr) return nullptr;
    std::shared_ptr<engine::AudioClip> clip = assets->LoadAudioClip(path);
    if (clip != nullptr) {
        auto [entry, added] = dict.emplace(path, clip);
        // A dead entry is replaced by the clip loaded again.
        if (!added && !entry->second->IsAlive()) entry->second = clip;
    }
    return clip;
}

engine::Routine AudioGameMgr::Play(engine::Ref<engine::AudioSource> player, std::shared_ptr<engine::AudioClip> clip,
                                   float timescale, std::function<void()> completion) {
    if (clip == nullptr) {
        if (completion) completion();
        co_return;
    }
    engine::AudioSource* source = player.Get();
    if (source == nullptr) co_return;
    source->SetClip(clip);
    source->Play();
    co_await engine::Seconds{clip->Length() / source->Pitch() * timescale};
    if (completion) completion();
}

engine::AudioSource* AudioGameMgr::TakePlayer() {
    while (!queue.empty()) {
        engine::AudioSource* idle = queue.front().Get();
        queue.pop_front();
        if (idle != nullptr) return idle;
    }
    engine::ScreenObject& object = GetWorld().CreateObject(std::string(PLAYER_NAME), &GetScreenObject());
    auto& source = object.AddComponent<engine::AudioSource>();
    source.playOnAwake = false;
    return &source;
}

void AudioGameMgr::ReleasePlayer(engine::AudioSource* player) {
    if (player == nullptr) return;
    if (player->IsPlaying()) player->Stop();
    player->SetLoop(false);
    queue.emplace_back(player);
}

// ---- Music ----

// The set is taken by value: callers pass `backup` or `music` themselves, which this overwrites.
void AudioGameMgr::PlayMusicSet(std::string set, float musicVolume) {
    backup = music;
    music = set;
    if (!menable) return;
    StopRoutine(MUSIC_ROUTINE);
    engine::AudioSource* channel = audio.Get();
    if (channel == nullptr) return;
    mSetClips = SplitSet(set);
    mSetIndex = 0;
    std::shared_ptr<engine::AudioClip> first = Load(mSetClips[0]);
    if (first == nullptr) return;
    channel->SetLoop(true);
    channel->SetVolume(musicVolume);
    StartRoutine(Play(audio, first, 1.0f, [this] { AdvanceMusic(); }), MUSIC_ROUTINE);
}

// The next clip of the set. Clips that do not load are skipped in the same frame; a round in which none
// loads (every bundle closed by a restart, say) ends the sequence instead of going round for ever.
void AudioGameMgr::AdvanceMusic() {
    if (mSetClips.empty()) return;
    for (size_t attempt = 0; attempt < mSetClips.size(); ++attempt) {
        mSetIndex = (mSetIndex + 1) % mSetClips.size();
        std::shared_ptr<engine::AudioClip> clip = Load(mSetClips[mSetIndex]);
        if (clip == nullptr) continue;
        StartRoutine(Play(audio, clip, 1.0f, [this] { AdvanceMusic(); }), MUSIC_ROUTINE);
        return;
    }
    engine::Log::Warning("AudioGameMgr: no clip of the music set '" + music.value_or("") + "' loads; the music stops");
}

void AudioGameMgr::PauseMusic() {
    StopRoutine(MUSIC_ROUTINE);
    if (engine::AudioSource* channel = audio.Get()) channel->Pause();
}

void AudioGameMgr::StopMusic() {
    StopRoutine(MUSIC_ROUTINE);
    if (engine::AudioSource* channel = audio.Get()) channel->Stop();
}

void AudioGameMgr::BackMusic() {
    if (backup) PlayMusicSet(*backup, 1.0f);
}

// ---- Effects ----

void AudioGameMgr::PlayButClickSound(const std::string& path) {
    const std::string& sound = path.empty() ? CLICK_SOUND : path;
    if (sound.empty()) return;
    PlaySound(sound, volume, 1.0f);
}

void AudioGameMgr::PlaySound(const std::string& path, float soundVolume, float timescale) {
    if (!isInit || !senable) return;
    engine::AudioSource* player = TakePlayer();
    player->SetVolume(soundVolume);
    engine::Ref<engine::AudioSource> held(player);
    StartRoutine(Play(held, Load(path), timescale, [this, held] { ReleasePlayer(held.Get()); }));
}

void AudioGameMgr::PlayLoopSound(const std::string& key, const std::string& path, float soundVolume) {
    engine::AudioSource* player = LoopPlayer(key);
    if (player == nullptr) {
        player = TakePlayer();
        player->SetLoop(true);
        player->SetVolume(senable ? soundVolume : 0.0f);
        loops[key] = engine::Ref<engine::AudioSource>(player);
    }
    std::shared_ptr<engine::AudioClip> clip = Load(path);
    if (clip == nullptr) {
        loops.erase(key);
        ReleasePlayer(player);
        return;
    }
    // No completion: the source keeps looping after the sequence ends.
    StartRoutine(Play(engine::Ref<engine::AudioSource>(player), clip, 1.0f, nullptr));
}

void AudioGameMgr::StopLoopSound(const std::string& key) {
    auto found = loops.find(key);
    if (found == loops.end()) return;
    ReleasePlayer(found->second.Get());
    loops.erase(found);
}

engine::AudioSource* AudioGameMgr::LoopPlayer(const std::string& key) const {
    auto found = loops.find(key);
    return found != loops.end() ? found->second.Get() : nullptr;
}

// ---- Switches ----

void AudioGameMgr::WriteSwitch(std::string_view key, bool on) {
    if (engine::StoredSettings* settings = GameConst::Settings()) settings->SetInt(key, on ? 1 : 0);
}

void AudioGameMgr::SetMEnable(bool enable) {
    menable = enable;
    WriteSwitch(MUSIC_SET, enable);
    if (enable) {
        if (music) PlayMusicSet(*music, 1.0f);
    } else {
        StopMusic();
    }
}

void AudioGameMgr::SetSEnable(bool enable) {
    if (enable != senable) {
        // The loops' own volumes are not restored: enabling sets every one to full volume.
        for (auto& [key, player] : loops)
            if (engine::AudioSource* source = player.Get()) source->SetVolume(enable ? 1.0f : 0.0f);
    }
    senable = enable;
    WriteSwitch(SOUND_SET, enable);
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
AudioGameMgr* MgrUtil::GetAudioGameMgr() { return AppFacade::Instance().GetManager<AudioGameMgr>(); }

} // namespace skiff::host
