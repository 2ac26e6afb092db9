// Fuzz target: movie files from outside bytes through the clip's header read and the video decoder's
// container read, decode, conversion and sound resampling, for a bounded number of pictures.
#include "engine/assets/VideoClip.h"
#include "engine/media/VideoDecoder.h"

#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff::engine;
    auto bytes = std::make_shared<const std::vector<uint8_t>>(data, data + size);
    (void)VideoClip::Load(*bytes, "fuzz");
    auto decoder = VideoDecoder::Open(bytes, 8000);
    if (!decoder) return 0;
    VideoDecoder& video = *decoder.Value();
    if (video.Width() < 1 || video.Height() < 1 || video.Width() > VideoDecoder::MAX_PICTURE_SIDE) __builtin_trap();
    size_t soundSamples = 0;
    auto sound = [&](std::span<const float> samples) { soundSamples += samples.size(); };
    for (int picture = 0; picture < 16 && video.Next(sound) == VideoDecoder::Step::Picture; ++picture) {
        video.ConvertPicture();
        if (video.Pixels().size() != static_cast<size_t>(video.Width()) * static_cast<size_t>(video.Height()))
            __builtin_trap();
    }
    if (soundSamples % 2 != 0) __builtin_trap(); // stereo frames only
    return 0;
}
