#pragma once
// AudioSource: a component that plays a clip (or a live feed such as a video's sound) through the app's
// mixer: play, pause, un-pause, stop, loop, volume, pitch, time and "is playing". Pitch resamples, so a
// pitch of 2 plays an octave higher in half the time.

#include "engine/assets/AudioClip.h"
#include "engine/object/Component.h"
#include "engine/object/ComponentRegistry.h"

#include <memory>
#include <vector>

namespace skiff::engine {

class AudioSystem;
class SampleSource;
struct Voice;

class AudioSource : public Component {
    SKIFF_COMPONENT(AudioSource)
public:
    static constexpr float MAX_PITCH = 3.0f;

    AudioSource() = default;

    // A destroyed clip reads as none.
    std::shared_ptr<AudioClip> Clip() const;
    // Setting a clip stops what was playing.
    void SetClip(std::shared_ptr<AudioClip> clip);

    // Plays the clip from its start (restarting it when it already plays). Nothing without a clip.
    void Play();
    // Plays a live feed instead of the clip (the clip is kept but not played).
    void PlayStream(std::shared_ptr<SampleSource> feed);
    void Pause();
    // Resumes a paused sound where it stopped; nothing otherwise.
    void UnPause();
    // Stops and rewinds.
    void Stop();
    // Playing and not paused.
    bool IsPlaying() const;
    bool IsPaused() const;

    bool Loop() const { return mLoop; }
    void SetLoop(bool loop);
    // 0..1.
    float Volume() const { return mVolume; }
    void SetVolume(float volume);
    // 0..MAX_PITCH; 0 holds the sound where it is.
    float Pitch() const { return mPitch; }
    void SetPitch(float pitch);
    // Seconds into the sound being played.
    float Time() const;
    void SetTime(float seconds);

    bool playOnAwake = true;

    static std::vector<FieldInfo> Fields();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    // Not named Start: that would hide the component's own Start.
    void StartVoice(std::shared_ptr<SampleSource> source);
    void PushSettings();

    AudioSystem* mSystem = nullptr;
    std::shared_ptr<Voice> mVoice;
    std::shared_ptr<AudioClip> mClip;
    bool mLoop = false;
    float mVolume = 1;
    float mPitch = 1;
};

} // namespace skiff::engine
