#pragma once
// SampleSource: interleaved float frames that an audio source plays: a clip decoded whole, a clip
// streamed from its encoded bytes, or a live feed (a video's sound track). Read on the mixer's side only,
// under the mixer's lock.

#include <cstdint>
#include <span>

namespace skiff::engine {

class SampleSource {
public:
    virtual ~SampleSource() = default;

    virtual int Channels() const = 0;
    virtual int Frequency() const = 0;
    // Frames in the whole sound; for a live feed, the frames known so far.
    virtual uint64_t Frames() const = 0;
    // True while more frames may still arrive (a live feed that has not been closed).
    virtual bool Growing() const { return false; }

    // A view of up to `count` frames from `first` on (interleaved, Channels() floats each), valid until the
    // next call. Shorter, possibly empty, at the end of what exists; a failing decoder gives an empty view.
    virtual std::span<const float> Read(uint64_t first, size_t count) = 0;
};

} // namespace skiff::engine
