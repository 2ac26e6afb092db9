#pragma once
// WavWriter: 16-bit PCM WAV output of float frames, through libsndfile; the header is completed when the
// writer closes, so a finished file says its true length.

#include "engine/base/Result.h"

#include <memory>
#include <span>
#include <string>

struct sf_private_tag;

namespace skiff::engine {

class WavWriter {
public:
    // Creates (or replaces) the file; fails with libsndfile's reason.
    [[nodiscard]] static Result<std::unique_ptr<WavWriter>> Create(const std::string& path, int channels,
                                                                   int frequency);
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Appends interleaved frames; values outside -1..1 saturate. Returns false when the disk refuses.
    bool Write(std::span<const float> samples);
    const std::string& Path() const { return mPath; }

private:
    WavWriter(sf_private_tag* file, std::string path, int channels)
        : mFile(file), mPath(std::move(path)), mChannels(channels) {}
    sf_private_tag* mFile;
    std::string mPath;
    int mChannels;
};

} // namespace skiff::engine
