#pragma once
// AudioSystem: one app's sound output. It owns the mixer, mixes on the frame clock into a null sink
// (optionally captured to a WAV file, what a player would have heard) unless the machine's audio device
// is open, in which case SDL's audio thread pulls the mix. It also shares decoded clip samples between
// the audio sources that play the same clip.

#include "engine/base/Result.h"
#include "engine/media/AudioMixer.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace skiff::engine {

class App;
class AudioClip;
class DecodedSamples;
class SdlAudioOutput;
class WavWriter;

class AudioSystem {
public:
    // Made on first use by App::Extension; use Of.
    explicit AudioSystem(App& app);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    static AudioSystem& Of(App& app);

    AudioMixer& Mixer() { return mMixer; }

    // The samples an audio source plays for the clip: a shared decoded copy for short clips, a fresh
    // stream for long ones. A clip that does not decode gives silence (logged), never nullptr.
    std::shared_ptr<SampleSource> SamplesFor(const AudioClip& clip);

    // From now on every mixed frame is also written to a 16-bit stereo WAV file at the mixer's rate.
    [[nodiscard]] Result<void> StartCapture(const std::string& path);
    // Finishes the WAV file (its header then gives the true length).
    void StopCapture();

    // Plays through the machine's audio device. False, logged, when none opens; the frame clock then goes
    // on mixing into the null sink.
    bool OpenDevice();
    void CloseDevice();
    bool DeviceOpen() const { return mDevice != nullptr; }

    // The null sink's step: mixes the frames of the real time the frame took.
    void MixFrame();

private:
    void MixAndCapture(std::span<float> out);

    App& mApp;
    int mHookToken;
    AudioMixer mMixer;
    double mOwedFrames = 0;
    std::vector<float> mBuffer;
    std::unique_ptr<WavWriter> mCapture; // written under the mixer's lock
    std::unique_ptr<SdlAudioOutput> mDevice;
    std::map<uint64_t, std::weak_ptr<DecodedSamples>> mDecoded; // by clip instance id
};

} // namespace skiff::engine
