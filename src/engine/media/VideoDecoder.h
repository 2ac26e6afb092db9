#pragma once
// VideoDecoder: reads a movie from memory with FFmpeg (container, video and sound decoders, colour
// conversion, resampling) and hands out its pictures one by one as RGBA rows from the bottom up (the
// texture's layout), and its sound as stereo floats at a chosen rate. Outside bytes: every size is
// bounded, a damaged packet is skipped, and reading always ends because each step consumes input.

#include "engine/base/Math.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

class VideoDecoder {
public:
    static constexpr int MAX_PICTURE_SIDE = 8192;
    // Damaged packets tolerated in a row before the stream counts as broken.
    static constexpr int MAX_BAD_PACKETS = 64;

    using AudioSink = std::function<void(std::span<const float> interleavedStereo)>;
    enum class Step { Picture, End, Failed };

    // Opens the movie; `audioFrequency` 0 leaves the sound track undecoded. Fails with a readable reason
    // on bytes FFmpeg cannot read or without a video stream.
    [[nodiscard]] static Result<std::unique_ptr<VideoDecoder>> Open(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                                    int audioFrequency);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Frames per second as the container states it (25 when it does not).
    double FrameRate() const { return mFrameRate; }
    double Duration() const { return mDuration; }
    bool HasAudio() const { return mAudioIndex >= 0; }

    // Decodes up to the next picture and holds it, handing any sound met on the way to `audio`.
    Step Next(const AudioSink& audio);
    // Converts the held picture into Pixels(); a picture that will be skipped need not be converted.
    void ConvertPicture() { ConvertPicture(mPixels); }
    // Converts it straight into `target` (Width() * Height() pixels, bottom row first, a texture's
    // layout); nothing for a target of another size.
    void ConvertPicture(std::span<Color32> target);
    // Seconds of the picture last returned.
    double PictureTime() const { return mPictureTime; }
    // Width() * Height() pixels, bottom row first; the last converted picture.
    std::span<const Color32> Pixels() const { return mPixels; }
    const std::string& LastError() const { return mError; }

    // Back to the first picture (for looping); false when the container cannot seek.
    bool Rewind();

private:
    struct Impl;
    explicit VideoDecoder(std::unique_ptr<Impl> impl);
    void DecodeAudioPacket(const AudioSink& audio, bool flush);

    std::unique_ptr<Impl> mImpl;
    int mWidth = 0;
    int mHeight = 0;
    double mFrameRate = 25;
    double mDuration = 0;
    int mVideoIndex = -1;
    int mAudioIndex = -1;
    int mAudioFrequency = 0;
    double mPictureTime = 0;
    int64_t mPicturesOut = 0;
    std::vector<Color32> mPixels;
    std::vector<float> mAudioBuffer;
    std::string mError;
};

} // namespace skiff::engine
