// The audio source's voice in the app's mixer; every change happens under the mixer's lock.
#include "engine/media/AudioSource.h"

#include "engine/loop/App.h"
#include "engine/media/AudioSystem.h"
#include "engine/ui/AssetField.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {
// Drives one mixer voice per component: Awake adds it, OnDestroy removes it, and the calls in
// between change it under the mixer's lock. Loop, volume and pitch are kept in members and copied
// to the voice by PushSettings, so values set before Awake are not lost. Position and state live
// only in the voice, because the mixer advances it and stops it at the end of its source. Play and
// PlayStream differ only in where the samples come from and meet in StartVoice.
float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }
} // namespace

std::vector<FieldInfo> AudioSource::Fields() {
    return {AssetField("clip", &AudioSource::mClip), Field("loop", &AudioSource::mLoop),
            Field("volume", &AudioSource::mVolume), Field("pitch", &AudioSource::mPitch),
            Field("playOnAwake", &AudioSource::playOnAwake)};
}

// mSystem is set before mVoice exists, because the other methods test only mVoice before they use
// mSystem.
void AudioSource::Awake() {
    mSystem = &AudioSystem::Of(GetApp());
    mVoice = mSystem->Mixer().AddVoice();
    // Template values arrive before the wake-up; they pass the same bounds as the setters.
    SetVolume(mVolume);
    SetPitch(mPitch);
    SetLoop(mLoop);
}

void AudioSource::OnEnable() {
    if (playOnAwake && Clip() != nullptr) Play();
}

// Stopping also rewinds, so enabling the component again with playOnAwake starts the clip from its
// beginning.
void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    // The mixer holds its own reference, so dropping mVoice alone would leave the voice in the
    // mix.
    if (mVoice != nullptr) mSystem->Mixer().RemoveVoice(mVoice);
    mVoice.reset();
}

std::shared_ptr<AudioClip> AudioSource::Clip() const { return mClip != nullptr && mClip->IsAlive() ? mClip : nullptr; }

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    Stop();
    mClip = std::move(clip);
}

void AudioSource::Play() {
    std::shared_ptr<AudioClip> clip = Clip();
    if (clip == nullptr || mVoice == nullptr) return;
    // SamplesFor may decode a whole clip, and it finishes before StartVoice takes the lock, so
    // mixing does not wait for it.
    StartVoice(mSystem->SamplesFor(*clip));
}

void AudioSource::PlayStream(std::shared_ptr<SampleSource> feed) {
    if (feed == nullptr || mVoice == nullptr) return;
    StartVoice(std::move(feed));
}

void AudioSource::StartVoice(std::shared_ptr<SampleSource> source) {
    // Source, position and state change under one lock, so the mixer cannot read the new source at
    // the old position.
    auto lock = mSystem->Mixer().Guard();
    mVoice->source = std::move(source);
    mVoice->position = 0;
    mVoice->state = VoiceState::Playing;
}

void AudioSource::Pause() {
    if (mVoice == nullptr) return;
    auto lock = mSystem->Mixer().Guard();
    // A stopped voice must not become paused, or UnPause would start it.
    if (mVoice->state == VoiceState::Playing) mVoice->state = VoiceState::Paused;
}

void AudioSource::UnPause() {
    if (mVoice == nullptr) return;
    auto lock = mSystem->Mixer().Guard();
    if (mVoice->state == VoiceState::Paused) mVoice->state = VoiceState::Playing;
}

void AudioSource::Stop() {
    if (mVoice == nullptr) return;
    auto lock = mSystem->Mixer().Guard();
    mVoice->state = VoiceState::Stopped;
    mVoice->position = 0;
}

bool AudioSource::IsPlaying() const {
    if (mVoice == nullptr) return false;
    auto lock = mSystem->Mixer().Guard();
    // This turns false without a Stop call once the mixer reaches the end of a source that does
    // not loop.
    return mVoice->state == VoiceState::Playing;
}

bool AudioSource::IsPaused() const {
    if (mVoice == nullptr) return false;
    auto lock = mSystem->Mixer().Guard();
    return mVoice->state == VoiceState::Paused;
}

void AudioSource::SetLoop(bool loop) {
    mLoop = loop;
    PushSettings();
}

void AudioSource::SetVolume(float volume) {
    // std::clamp lets NaN through, so Finite replaces it first. Infinity also becomes 1, while 1.5
    // is clamped to 1.
    mVolume = std::clamp(Finite(volume, 1), 0.0f, 1.0f);
    PushSettings();
}

void AudioSource::SetPitch(float pitch) {
    mPitch = std::clamp(Finite(pitch, 1), 0.0f, MAX_PITCH);
    PushSettings();
}

void AudioSource::PushSettings() {
    if (mVoice == nullptr) return;
    auto lock = mSystem->Mixer().Guard();
    mVoice->loop = mLoop;
    mVoice->volume = mVolume;
    mVoice->pitch = mPitch;
}

float AudioSource::Time() const {
    if (mVoice == nullptr) return 0;
    auto lock = mSystem->Mixer().Guard();
    if (mVoice->source == nullptr || mVoice->state == VoiceState::Stopped) return 0;
    // The position counts source frames, so pitch and output rate play no part: frame 22050 of a
    // 44100 Hz source is 0.5 seconds.
    return static_cast<float>(mVoice->position / mVoice->source->Frequency());
}

void AudioSource::SetTime(float seconds) {
    if (mVoice == nullptr || !std::isfinite(seconds)) return;
    auto lock = mSystem->Mixer().Guard();
    if (mVoice->source == nullptr) return;
    double frames = static_cast<double>(mVoice->source->Frames());
    // A time past the end lands on the frame count: 2 seconds at 44100 Hz is frame 88200, held to
    // 66150 in a clip of that length. The next mix then loops or stops the voice as at a normal
    // end.
    mVoice->position = std::clamp(static_cast<double>(seconds) * mVoice->source->Frequency(), 0.0, frames);
}

} // namespace skiff::engine
