// Decoding a 720p H.264 clip to textures, per picture: the video decoder's container read, decode and
// conversion straight into a texture's pixels; against FFmpeg's decode loop alone (demux and decode of
// the same bytes, no conversion). Target: ratio <= 1.3. The clip is made at start with Debian's ffmpeg
// tool.
#include "BenchRatio.h"

#include "engine/assets/Texture.h"
#include "engine/media/VideoDecoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace skiff::engine;

namespace {

constexpr int PICTURES = 60;

// Two seconds of 1280x720 test pattern at 30 pictures per second.
std::shared_ptr<const std::vector<uint8_t>> MakeClip(std::string& path) {
    path =
        (std::filesystem::temp_directory_path() / ("skiff-bench-720p-" + std::to_string(::getpid()) + ".mp4")).string();
    std::string command =
        "ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1280x720:rate=30 -frames:v " +
        std::to_string(PICTURES) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p " + path;
    if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg could not make the clip");
    std::ifstream file(path, std::ios::binary);
    auto bytes =
        std::make_shared<std::vector<uint8_t>>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return bytes;
}

// FFmpeg alone: open the file, decode every picture, nothing else.
int DecodeWithFfmpeg(const std::string& path) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return 0;
    avformat_find_stream_info(format, nullptr);
    const AVCodec* codec = nullptr;
    int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format->streams[index]->codecpar);
    context->thread_count = 1;
    avcodec_open2(context, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int pictures = 0;
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(context, packet);
            while (avcodec_receive_frame(context, frame) == 0) ++pictures;
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(context, nullptr);
    while (avcodec_receive_frame(context, frame) == 0) ++pictures;
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    avformat_close_input(&format);
    return pictures;
}

void BM_VideoDecode(benchmark::State& state) {
    std::string path;
    auto bytes = MakeClip(path);
    Texture texture(1280, 720);
    int hostPictures = 0, ffmpegPictures = 0;
    skiff::bench::MeasureRatio(
        state, PICTURES,
        [&] {
            auto decoder = VideoDecoder::Open(bytes, 0);
            if (!decoder) throw std::runtime_error(decoder.ErrorText());
            hostPictures = 0;
            while (decoder.Value()->Next({}) == VideoDecoder::Step::Picture) {
                decoder.Value()->ConvertPicture(texture.MutablePixels());
                texture.Apply();
                ++hostPictures;
            }
        },
        [&] { ffmpegPictures = DecodeWithFfmpeg(path); });
    std::filesystem::remove(path);
    if (hostPictures != PICTURES || ffmpegPictures != PICTURES) state.SkipWithError("not every picture decoded");
}
BENCHMARK(BM_VideoDecode)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace

BENCHMARK_MAIN();
