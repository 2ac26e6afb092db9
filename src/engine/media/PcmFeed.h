#pragma once
// PcmFeed: a live sample source that a producer (the video player's sound track) pushes frames into and
// an audio source plays as they come. Frames behind the read position are dropped, so the feed holds only
// what the producer is ahead by. Every call must be made holding the mixer's lock (AudioMixer::Guard),
// because the mixer reads the feed on the audio thread.

#include "engine/media/SampleSource.h"

#include <vector>

namespace skiff::engine {

class PcmFeed : public SampleSource {
public:
    PcmFeed(int channels, int frequency);

    int Channels() const override { return mChannels; }
    int Frequency() const override { return mFrequency; }
    uint64_t Frames() const override { return mBase + mSamples.size() / static_cast<size_t>(mChannels); }
    bool Growing() const override { return !mClosed; }
    std::span<const float> Read(uint64_t first, size_t count) override;

    // Bounds what a feed that nobody reads (a muted or stopped player) can hold; older frames go first.
    static constexpr double MAX_SECONDS = 8.0;

    // Appends interleaved frames (a trailing partial frame is ignored).
    void Push(std::span<const float> samples);
    // No more frames will come: a player reaching the end stops.
    void Close() { mClosed = true; }
    bool Closed() const { return mClosed; }

private:
    int mChannels;
    int mFrequency;
    std::vector<float> mSamples;
    uint64_t mBase = 0; // frame index of mSamples' first frame
    bool mClosed = false;
};

} // namespace skiff::engine
