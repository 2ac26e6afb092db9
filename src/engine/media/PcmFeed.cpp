// The live feed's buffer: appended at the back, trimmed at the front as it is read.
#include "engine/media/PcmFeed.h"

#include <algorithm>

namespace skiff::engine {

PcmFeed::PcmFeed(int channels, int frequency) : mChannels(std::max(channels, 1)), mFrequency(std::max(frequency, 1)) {}

void PcmFeed::Push(std::span<const float> samples) {
    size_t whole = samples.size() - samples.size() % static_cast<size_t>(mChannels);
    mSamples.insert(mSamples.end(), samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(whole));
    auto channels = static_cast<size_t>(mChannels);
    auto limit = static_cast<size_t>(MAX_SECONDS * mFrequency) * channels;
    if (mSamples.size() > limit) {
        size_t drop = (mSamples.size() - limit) / channels;
        mSamples.erase(mSamples.begin(), mSamples.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        mBase += drop;
    }
}

std::span<const float> PcmFeed::Read(uint64_t first, size_t count) {
    auto channels = static_cast<size_t>(mChannels);
    if (first > mBase) {
        // Everything before the read position has been played; dropping it keeps the buffer short.
        size_t drop = static_cast<size_t>(std::min<uint64_t>(first - mBase, mSamples.size() / channels));
        mSamples.erase(mSamples.begin(), mSamples.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        mBase += drop;
    }
    if (first < mBase || first >= Frames()) return {};
    size_t available = std::min(count, static_cast<size_t>(Frames() - first));
    return std::span<const float>(mSamples).subspan(static_cast<size_t>(first - mBase) * channels,
                                                    available * channels);
}

} // namespace skiff::engine
