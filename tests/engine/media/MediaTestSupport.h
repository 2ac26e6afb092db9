#pragma once
// Helpers of the sound and video tests: clips made with libsndfile, and captured WAV files read back
// with libsndfile, measured by peak, length and frequency.

#include "engine/assets/AudioClip.h"
#include "support/AssetFixtures.h"

#include <sndfile.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace skiff::engine::testing {

// A 440 Hz sine of amplitude 0.5, as a loaded clip.
inline std::shared_ptr<AudioClip> SineClip(int channels, int rate, int frames, std::string name = "sine") {
    auto clip = AudioClip::Load(MakeSound(SF_FORMAT_WAV | SF_FORMAT_FLOAT, channels, rate, frames), std::move(name));
    if (!clip) throw std::runtime_error(clip.ErrorText());
    return *clip;
}

// A float WAV of the given mono samples, written with libsndfile (NaN and infinities kept as they are).
inline Bytes FloatWav(const std::string& path, const std::vector<float>& samples, int rate = 48000) {
    SF_INFO info{};
    info.channels = 1;
    info.samplerate = rate;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) throw std::runtime_error("cannot write " + path);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
    return ReadFileBytes(path);
}

struct Capture {
    int rate = 0;
    int channels = 0;
    std::vector<float> samples; // interleaved

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    float Left(size_t frame) const { return samples[frame * static_cast<size_t>(channels)]; }
    float Peak(size_t first = 0, size_t last = SIZE_MAX) const {
        float peak = 0;
        for (size_t i = first; i < std::min(last, Frames()); ++i) peak = std::max(peak, std::fabs(Left(i)));
        return peak;
    }
    // One past the last frame louder than the noise floor: how long the sound lasted.
    size_t AudibleEnd() const {
        for (size_t i = Frames(); i > 0; --i)
            if (std::fabs(Left(i - 1)) > 0.01f) return i;
        return 0;
    }
    // Rising zero crossings per second between two frames.
    double Frequency(size_t first, size_t last) const {
        int crossings = 0;
        for (size_t i = first + 1; i < last; ++i)
            if (Left(i - 1) < 0 && Left(i) >= 0) ++crossings;
        return crossings * static_cast<double>(rate) / static_cast<double>(last - first);
    }
    // The longest run of near-silent frames between two frames (a gap in a sound that should be continuous).
    size_t LongestSilence(size_t first, size_t last) const {
        size_t longest = 0, run = 0;
        for (size_t i = first; i < std::min(last, Frames()); ++i) {
            run = std::fabs(Left(i)) < 0.01f ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    }
};

inline Capture ReadWav(const std::string& path) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr) throw std::runtime_error("cannot read " + path + ": " + sf_strerror(nullptr));
    Capture capture;
    capture.rate = info.samplerate;
    capture.channels = info.channels;
    capture.samples.resize(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
    sf_readf_float(file, capture.samples.data(), info.frames);
    sf_close(file);
    return capture;
}

inline std::string FixturePath(const std::string& name) {
    return std::string(SKIFF_SOURCE_DIR) + "/tests/engine/media/fixtures/" + name;
}

} // namespace skiff::engine::testing
