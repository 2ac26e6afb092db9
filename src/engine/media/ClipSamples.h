#pragma once
// The sample sources of an audio clip: short clips decoded whole once (and shared by every source that
// plays them), long ones streamed from their encoded bytes block by block, so an hour of music costs a
// block of floats rather than its whole decoded length.

#include "engine/assets/AudioClip.h"
#include "engine/media/SampleSource.h"

#include <memory>
#include <vector>

namespace skiff::engine {

// The whole sound in memory.
class DecodedSamples : public SampleSource {
public:
    DecodedSamples(std::vector<float> samples, int channels, int frequency);
    // Decodes the clip; a clip that does not decode is logged and gives an empty (silent) source.
    static std::shared_ptr<DecodedSamples> Decode(const AudioClip& clip);

    int Channels() const override { return mChannels; }
    int Frequency() const override { return mFrequency; }
    uint64_t Frames() const override { return mSamples.size() / static_cast<size_t>(mChannels); }
    std::span<const float> Read(uint64_t first, size_t count) override;

private:
    std::vector<float> mSamples;
    int mChannels;
    int mFrequency;
};

// A decoder kept open on a private copy of the clip's encoded bytes (the clip may be destroyed while it
// plays). Reads in order are served from one block; a jump backwards (a loop) seeks.
class StreamedSamples : public SampleSource {
public:
    static constexpr size_t BLOCK_FRAMES = 8192;
    // Bounds one read, whatever a caller asks for.
    static constexpr size_t MAX_BLOCK_FRAMES = 262144;

    // Nullptr, logged, when the bytes no longer open.
    static std::unique_ptr<StreamedSamples> Open(const AudioClip& clip);
    ~StreamedSamples() override;

    int Channels() const override { return mChannels; }
    int Frequency() const override { return mFrequency; }
    uint64_t Frames() const override { return mFrames; }
    std::span<const float> Read(uint64_t first, size_t count) override;

private:
    struct Decoder;
    StreamedSamples() = default;
    bool Fill(uint64_t first, size_t count);

    std::unique_ptr<Decoder> mDecoder;
    int mChannels = 0;
    int mFrequency = 0;
    uint64_t mFrames = 0;
    std::vector<float> mBlock;
    uint64_t mBlockFirst = 0;  // frame index of mBlock's first frame
    uint64_t mDecoderNext = 0; // the frame the decoder reads next
};

// Clips up to this length are decoded whole; longer ones are streamed.
inline constexpr double STREAM_ABOVE_SECONDS = 12.0;

} // namespace skiff::engine
