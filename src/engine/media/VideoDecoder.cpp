// FFmpeg from memory: a custom reader over the movie's bytes, one video and one sound decoder, swscale
// to RGBA (flipped to bottom-up rows as the picture is converted) and swresample to stereo floats.
#include "engine/media/VideoDecoder.h"

#include "engine/io/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>

namespace skiff::engine {

namespace {

// Turns a movie held in memory into pictures and sound. Impl holds the FFmpeg objects, and its
// Read and Seek callbacks serve the container reader from the byte vector. Open builds the chain;
// Next then pulls packets until the video decoder yields a picture, handing sound packets to
// DecodeAudioPacket, which calls the sink on the way. The picture stays in Impl's frame until the
// following Next, and ConvertPicture scales it from there. Rewind resets the decoders and the
// end-of-input state so that Next can start over.
constexpr int IO_BUFFER_SIZE = 32768;

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

} // namespace

// Owns every FFmpeg object of one movie, so a failed Open frees whatever was built so far just by
// dropping it. The scaler and the resampler stay null until the first picture or sound frame needs
// them.
struct VideoDecoder::Impl {
    // Shared ownership keeps the bytes alive for as long as the reader callbacks may touch them.
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    int64_t position = 0;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    SwsContext* scaler = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    AVFrame* audioFrame = nullptr;
    // Set once the container gives no more packets; from then on Next only drains the video
    // decoder.
    bool inputDone = false;
    int badPackets = 0;

    ~Impl() {
        av_frame_free(&audioFrame);
        av_frame_free(&frame);
        av_packet_free(&packet);
        swr_free(&resampler);
        sws_freeContext(scaler);
        avcodec_free_context(&audio);
        avcodec_free_context(&video);
        avformat_close_input(&format);
        // The context does not free its buffer, and FFmpeg may have replaced the one Open
        // allocated, so the current pointer is taken from the context. This comes after the
        // container is closed, since the container reads through it.
        if (io != nullptr) av_freep(&io->buffer);
        avio_context_free(&io);
    }

    // Copies at most what is left and reports the end as AVERROR_EOF rather than 0. With 100000
    // bytes read 32768 at a time, the fourth call returns 1696 and the fifth the end.
    static int Read(void* user, uint8_t* out, int size) {
        auto* self = static_cast<Impl*>(user);
        auto total = static_cast<int64_t>(self->bytes->size());
        if (size <= 0 || self->position >= total) return AVERROR_EOF;
        int64_t count = std::min<int64_t>(size, total - self->position);
        std::memcpy(out, self->bytes->data() + self->position, static_cast<size_t>(count));
        self->position += count;
        return static_cast<int>(count);
    }

    // Moves the read position, or only reports the size for AVSEEK_SIZE. A refused seek returns -1
    // and leaves the position as it was.
    static int64_t Seek(void* user, int64_t offset, int whence) {
        auto* self = static_cast<Impl*>(user);
        auto total = static_cast<int64_t>(self->bytes->size());
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE) return total;
        // The -1 marks an unknown origin, which the next line refuses.
        int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->position : whence == SEEK_END ? total : -1;
        if (base < 0) return -1;
        // The overflow test must come before the sum is formed. Landing exactly on the end is
        // allowed, and Read then reports the end; in 100 bytes, SEEK_END with -10 gives 90, while
        // +1 is refused.
        if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0 || base + offset > total) return -1;
        self->position = base + offset;
        return self->position;
    }
};

VideoDecoder::VideoDecoder(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {}
VideoDecoder::~VideoDecoder() = default;

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(std::shared_ptr<const std::vector<uint8_t>> bytes,
                                                         int audioFrequency) {
    // FFmpeg's own reports of damaged packets would flood standard error; what matters reaches our log as
    // this decoder's errors.
    static std::once_flag quietLibrary;
    // The log level is global to the FFmpeg library, so it is set once per process, by the first
    // Open.
    std::call_once(quietLibrary, [] { av_log_set_level(AV_LOG_FATAL); });
    if (bytes == nullptr || bytes->empty()) return MakeError("no movie bytes");
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    auto* buffer = static_cast<uint8_t*>(av_malloc(IO_BUFFER_SIZE));
    if (buffer == nullptr) return MakeError("out of memory");
    // The callbacks keep this raw Impl pointer. It remains valid when the unique_ptr is moved into
    // the decoder below, because the Impl itself does not move.
    impl->io = avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, impl.get(), &Impl::Read, nullptr, &Impl::Seek);
    if (impl->io == nullptr) {
        // Until a context exists nothing else owns the buffer, so it is freed by hand here.
        av_free(buffer);
        return MakeError("out of memory");
    }
    impl->format = avformat_alloc_context();
    if (impl->format == nullptr) return MakeError("out of memory");
    impl->format->pb = impl->io;
    // Tells FFmpeg that the reader is ours, so closing the container leaves it for Impl's
    // destructor to free.
    impl->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure FFmpeg frees the container and nulls the pointer, so Impl's destructor has
    // nothing left to close.
    if (int code = avformat_open_input(&impl->format, nullptr, nullptr, nullptr); code < 0) {
        return MakeError("not a movie FFmpeg can read (" + AvErrorText(code) + ")");
    }
    if (int code = avformat_find_stream_info(impl->format, nullptr); code < 0)
        return MakeError("unreadable streams (" + AvErrorText(code) + ")");

    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder(std::move(impl)));
    Impl& self = *decoder->mImpl;
    const AVCodec* videoCodec = nullptr;
    decoder->mVideoIndex = av_find_best_stream(self.format, AVMEDIA_TYPE_VIDEO, -1, -1, &videoCodec, 0);
    if (decoder->mVideoIndex < 0 || videoCodec == nullptr) return MakeError("no video stream that can be decoded");
    AVStream* videoStream = self.format->streams[decoder->mVideoIndex];
    self.video = avcodec_alloc_context3(videoCodec);
    if (self.video == nullptr || avcodec_parameters_to_context(self.video, videoStream->codecpar) < 0)
        return MakeError("video decoder set-up failed");
    // One thread keeps the codec from starting workers of its own and from holding pictures back
    // for frame threading.
    self.video->thread_count = 1;
    int width = self.video->width, height = self.video->height;
    // Checked before any picture memory is sized from these numbers: at the limit, 8192 x 8192
    // pixels of 4 bytes take 256 MiB.
    if (width < 1 || height < 1 || width > MAX_PICTURE_SIDE || height > MAX_PICTURE_SIDE)
        return MakeError("picture size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range");
    if (int code = avcodec_open2(self.video, videoCodec, nullptr); code < 0)
        return MakeError("video decoder did not open (" + AvErrorText(code) + ")");
    decoder->mWidth = width;
    decoder->mHeight = height;
    AVRational rate = av_guess_frame_rate(self.format, videoStream, nullptr);
    // An unknown rate leaves the default of 25. The clamp keeps the rate above zero, as both Next
    // and the player divide by it.
    if (rate.num > 0 && rate.den > 0) decoder->mFrameRate = std::clamp(av_q2d(rate), 1.0, 1000.0);
    // The container counts in units of AV_TIME_BASE, a millionth of a second: 90500000 becomes
    // 90.5 seconds. An unknown duration stays 0.
    if (self.format->duration != AV_NOPTS_VALUE && self.format->duration > 0)
        decoder->mDuration = static_cast<double>(self.format->duration) / AV_TIME_BASE;

    if (audioFrequency > 0) {
        const AVCodec* audioCodec = nullptr;
        // Passing the video index asks for a sound stream that belongs with that video.
        int index = av_find_best_stream(self.format, AVMEDIA_TYPE_AUDIO, -1, decoder->mVideoIndex, &audioCodec, 0);
        if (index >= 0 && audioCodec != nullptr) {
            self.audio = avcodec_alloc_context3(audioCodec);
            bool ready = self.audio != nullptr &&
                         avcodec_parameters_to_context(self.audio, self.format->streams[index]->codecpar) >= 0 &&
                         avcodec_open2(self.audio, audioCodec, nullptr) >= 0;
            if (ready) {
                decoder->mAudioIndex = index;
                decoder->mAudioFrequency = audioFrequency;
            } else {
                Log::Warning("video: the sound track does not decode; the movie plays without sound");
                // This also nulls the pointer, which is how Next knows to ignore sound packets.
                avcodec_free_context(&self.audio);
            }
        }
    }
    self.packet = av_packet_alloc();
    self.frame = av_frame_alloc();
    self.audioFrame = av_frame_alloc();
    if (self.packet == nullptr || self.frame == nullptr || self.audioFrame == nullptr)
        return MakeError("out of memory");
    // Opaque black until the first conversion into this buffer.
    decoder->mPixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Color32{0, 0, 0, 255});
    return decoder;
}

// Asks the video decoder first and reads a packet only when it wants more input, since one packet
// may yield no picture or several. Calling again after End returns End again, which the player
// relies on while the last picture's time runs out.
VideoDecoder::Step VideoDecoder::Next(const AudioSink& audio) {
    Impl& self = *mImpl;
    av_frame_unref(self.frame);
    for (;;) {
        int received = avcodec_receive_frame(self.video, self.frame);
        if (received == 0) {
            int64_t stamp = self.frame->best_effort_timestamp;
            AVRational base = self.format->streams[mVideoIndex]->time_base;
            // Without a usable time stamp the picture's number sets its time: at 25 pictures a
            // second, the one after 50 others is at 2.0 seconds.
            mPictureTime = stamp != AV_NOPTS_VALUE && base.den > 0 ? static_cast<double>(stamp) * av_q2d(base)
                                                                   : static_cast<double>(mPicturesOut) / mFrameRate;
            ++mPicturesOut;
            return Step::Picture;
        }
        if (received == AVERROR_EOF) return Step::End;
        if (received != AVERROR(EAGAIN)) {
            mError = "video decoding failed (" + AvErrorText(received) + ")";
            return Step::Failed;
        }
        if (self.inputDone) return Step::End;
        int read = av_read_frame(self.format, self.packet);
        if (read < 0) {
            // The end of the bytes (or a container that cannot go on): drain both decoders.
            self.inputDone = true;
            avcodec_send_packet(self.video, nullptr);
            if (self.audio != nullptr) DecodeAudioPacket(audio, true);
            continue;
        }
        if (self.packet->stream_index == mVideoIndex) {
            int sent = avcodec_send_packet(self.video, self.packet);
            // Counts refused video packets in a row; one accepted packet resets it, so scattered
            // damage never stops the movie. The 65th in a row does.
            self.badPackets = sent < 0 ? self.badPackets + 1 : 0;
            if (self.badPackets > MAX_BAD_PACKETS) {
                av_packet_unref(self.packet);
                mError = "too many damaged video packets (" + AvErrorText(sent) + ")";
                return Step::Failed;
            }
        } else if (self.audio != nullptr && self.packet->stream_index == mAudioIndex) {
            DecodeAudioPacket(audio, false);
        }
        av_packet_unref(self.packet);
    }
}

void VideoDecoder::ConvertPicture(std::span<Color32> target) {
    Impl& self = *mImpl;
    AVFrame* frame = self.frame;
    // No picture is held before the first Next or after one that returned End.
    if (frame->data[0] == nullptr || target.size() != static_cast<size_t>(mWidth) * static_cast<size_t>(mHeight))
        return;
    // A stream may change its size mid-way; the picture is scaled to the size announced at the start.
    if (frame->width < 1 || frame->height < 1 || frame->width > MAX_PICTURE_SIDE || frame->height > MAX_PICTURE_SIDE)
        return;
    // Returns the same context while size and format are unchanged, and otherwise frees it and
    // makes a new one, so the result must replace the old pointer.
    self.scaler =
        sws_getCachedContext(self.scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                             mWidth, mHeight, AV_PIX_FMT_RGBA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    if (self.scaler == nullptr) return;
    const AVPixFmtDescriptor* layout = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    int planeCount = av_pix_fmt_count_planes(static_cast<AVPixelFormat>(frame->format));
    if (layout == nullptr || planeCount < 1 || (layout->flags & (AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL)) != 0) {
        // A palette is no picture plane to read upside down: these write the rows backwards instead.
        uint8_t* rows[4] = {reinterpret_cast<uint8_t*>(target.data() + static_cast<size_t>(mHeight - 1) * mWidth),
                            nullptr, nullptr, nullptr};
        int strides[4] = {-mWidth * 4, 0, 0, 0};
        sws_scale(self.scaler, frame->data, frame->linesize, 0, frame->height, rows, strides);
        return;
    }
    // Reading the picture planes from their last row up (negative strides, as FFmpeg's own vertical flip
    // does) writes the picture bottom row first, the texture's layout, in the converter's fast path.
    const uint8_t* planes[4] = {};
    int planeStrides[4] = {};
    for (int plane = 0; plane < std::min(planeCount, 4); ++plane) {
        // Planes 1 and 2 hold colour, which may have fewer rows than the picture. With 1080 rows
        // and a shift of 1 they have 540, so reading starts at row 539; an odd height rounds up.
        int shift = plane == 1 || plane == 2 ? layout->log2_chroma_h : 0;
        int rows = AV_CEIL_RSHIFT(frame->height, shift);
        planes[plane] = frame->data[plane] + static_cast<ptrdiff_t>(frame->linesize[plane]) * (rows - 1);
        planeStrides[plane] = -frame->linesize[plane];
    }
    uint8_t* rows[4] = {reinterpret_cast<uint8_t*>(target.data()), nullptr, nullptr, nullptr};
    int strides[4] = {mWidth * 4, 0, 0, 0};
    sws_scale(self.scaler, planes, planeStrides, 0, frame->height, rows, strides);
}

// Sends one packet, or the end-of-stream signal when flushing, then resamples every frame that
// comes out and passes it to the sink. A refused packet is simply skipped.
void VideoDecoder::DecodeAudioPacket(const AudioSink& audio, bool flush) {
    Impl& self = *mImpl;
    if (avcodec_send_packet(self.audio, flush ? nullptr : self.packet) < 0 && !flush) return;
    while (avcodec_receive_frame(self.audio, self.audioFrame) == 0) {
        AVFrame* frame = self.audioFrame;
        // Made from the first decoded frame, whose layout, format and rate describe the real
        // input. Rewind frees it, so it is made again on the next pass.
        if (self.resampler == nullptr) {
            AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
            if (swr_alloc_set_opts2(&self.resampler, &stereo, AV_SAMPLE_FMT_FLT, mAudioFrequency, &frame->ch_layout,
                                    static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(self.resampler) < 0) {
                swr_free(&self.resampler);
                av_frame_unref(frame);
                Log::Warning("video: the sound track cannot be resampled; the movie plays without sound");
                avcodec_free_context(&self.audio);
                return;
            }
        }
        // An upper bound in frames per channel, including samples the resampler still holds; 1024
        // frames going from 44100 to 48000 Hz need room for about 1115, and stereo doubles that in
        // floats.
        int capacity = swr_get_out_samples(self.resampler, frame->nb_samples);
        if (capacity > 0) {
            mAudioBuffer.resize(static_cast<size_t>(capacity) * 2);
            auto* out = reinterpret_cast<uint8_t*>(mAudioBuffer.data());
            int converted =
                swr_convert(self.resampler, &out, capacity,
                            const_cast<const uint8_t**>(reinterpret_cast<uint8_t const* const*>(frame->extended_data)),
                            frame->nb_samples);
            // The span views a buffer that the next frame overwrites, so the sink must copy what
            // it keeps, as PcmFeed::Push does.
            if (converted > 0 && audio)
                audio(std::span<const float>(mAudioBuffer.data(), static_cast<size_t>(converted) * 2));
        }
        av_frame_unref(frame);
    }
    if (flush && self.resampler != nullptr) {
        mAudioBuffer.resize(8192);
        auto* out = reinterpret_cast<uint8_t*>(mAudioBuffer.data());
        // Null input makes the resampler give out samples it was holding back; the 8192 floats are
        // room for 4096 stereo frames.
        int converted = swr_convert(self.resampler, &out, 4096, nullptr, 0);
        if (converted > 0 && audio)
            audio(std::span<const float>(mAudioBuffer.data(), static_cast<size_t>(converted) * 2));
    }
}

bool VideoDecoder::Rewind() {
    Impl& self = *mImpl;
    // Seeking comes first, so a refusal returns with the decoders and counters untouched and the
    // player can end the clip normally.
    if (av_seek_frame(self.format, mVideoIndex, 0, AVSEEK_FLAG_BACKWARD) < 0) return false;
    // Drops pictures and references from the old position and lets a decoder that was drained to
    // its end accept packets again.
    avcodec_flush_buffers(self.video);
    if (self.audio != nullptr) avcodec_flush_buffers(self.audio);
    if (self.resampler != nullptr) swr_free(&self.resampler);
    self.inputDone = false;
    self.badPackets = 0;
    // Pictures without time stamps are timed from this count, so it must restart with the movie.
    mPicturesOut = 0;
    return true;
}

} // namespace skiff::engine
