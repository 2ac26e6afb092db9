#pragma once
// AudioMixer: sums every playing voice into one stereo float stream at the output rate. Each voice is
// resampled from its source's rate times its pitch (linear interpolation), scaled by its volume, and the
// sum is clamped to -1..1, so loud mixes saturate instead of wrapping around (NaN becomes silence). The frame clock's
// null sink or the audio device's callback calls Mix; audio sources change their voices under the same lock.

#include "engine/media/SampleSource.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace skiff::engine {

enum class VoiceState { Stopped, Playing, Paused };

// One player's state. Read and written under the mixer's lock only.
struct Voice {
    std::shared_ptr<SampleSource> source;
    double position = 0; // in source frames
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    VoiceState state = VoiceState::Stopped;
};

class AudioMixer {
public:
    static constexpr int OUTPUT_CHANNELS = 2;
    static constexpr int DEFAULT_FREQUENCY = 48000;

    explicit AudioMixer(int frequency = DEFAULT_FREQUENCY);
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int Frequency() const { return mFrequency; }

    // Holds the mixer's lock for changes to voices and live feeds.
    [[nodiscard]] std::unique_lock<std::mutex> Guard() { return std::unique_lock<std::mutex>(mMutex); }

    // A new stopped voice, mixed until it is removed.
    std::shared_ptr<Voice> AddVoice();
    void RemoveVoice(const std::shared_ptr<Voice>& voice);

    // Writes out.size() / 2 stereo frames (interleaved left, right), overwriting `out`.
    void Mix(std::span<float> out);
    // The same, for a caller that already holds the lock.
    void MixLocked(std::span<float> out);

    uint64_t FramesMixed() const { return mFramesMixed; }

private:
    void MixVoice(Voice& voice, std::span<float> out);

    int mFrequency;
    std::mutex mMutex;
    std::vector<std::shared_ptr<Voice>> mVoices;
    uint64_t mFramesMixed = 0;
};

} // namespace skiff::engine
