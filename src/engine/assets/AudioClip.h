#pragma once
// AudioClip: an encoded sound (WAV, Ogg Vorbis, FLAC, MP3 - whatever libsndfile reads) kept as its bytes.
// Loading reads the header only; samples are decoded when asked for, as interleaved floats in -1..1.

#include "engine/assets/Asset.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

class AudioClip : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "audio";
    // Bound on decoded samples (all channels): 64 Mi floats, a quarter of a gigabyte.
    static constexpr uint64_t MAX_DECODED_SAMPLES = 64ull * 1024 * 1024;
    static constexpr int MAX_CHANNELS = 16;

    // Reads the header; refuses what libsndfile cannot open, zero or too many channels, a rate outside
    // 1..768000 Hz, and a declared length past MAX_DECODED_SAMPLES.
    [[nodiscard]] static Result<std::shared_ptr<AudioClip>> Load(std::vector<uint8_t> bytes, std::string name = {});

    std::string_view TypeName() const override { return TYPE_NAME; }
    // Seconds of sound.
    float Length() const {
        return mFrequency > 0 ? static_cast<float>(static_cast<double>(mSamples) / mFrequency) : 0.0f;
    }
    int Channels() const { return mChannels; }
    int Frequency() const { return mFrequency; }
    // Samples per channel (frames), as the header declares them.
    uint64_t Samples() const { return mSamples; }
    std::span<const uint8_t> EncodedBytes() const { return mBytes; }

    // Decodes up to frameCount frames from firstFrame on (fewer at the end of the sound), interleaved.
    // Fails when the clip was destroyed, the range starts past the end, or the bytes turn out corrupt.
    [[nodiscard]] Result<std::vector<float>> DecodeSamples(uint64_t firstFrame, uint64_t frameCount) const;
    [[nodiscard]] Result<std::vector<float>> DecodeAll() const { return DecodeSamples(0, mSamples); }

    AudioClip(std::vector<uint8_t> bytes, int channels, int frequency, uint64_t samples, std::string name)
        : Asset(std::move(name)), mBytes(std::move(bytes)), mChannels(channels), mFrequency(frequency),
          mSamples(samples) {}

protected:
    void ReleasePayload() override { std::vector<uint8_t>().swap(mBytes); }

private:
    std::vector<uint8_t> mBytes;
    int mChannels;
    int mFrequency;
    uint64_t mSamples;
};

} // namespace skiff::engine
