// Opening a bundle and loading a 1024x1024 PNG texture from it, against the floor: reading the same zip
// entry with libzip and decoding it with libpng directly. ratio = bundle time / floor time.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"

#include <benchmark/benchmark.h>
#include <png.h>
#include <zip.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>

namespace {

using namespace skiff::engine;
using Clock = std::chrono::steady_clock;

constexpr int SIDE = 1024;
const char* ASSET = "ui/atlas/big.png";

// A picture between the extremes: smooth gradients with a little noise, as an atlas of painted art is.
std::vector<uint8_t> MakeArt() {
    std::vector<Color32> pixels(static_cast<size_t>(SIDE) * SIDE);
    uint32_t seed = 12345;
    for (int y = 0; y < SIDE; ++y) {
        for (int x = 0; x < SIDE; ++x) {
            seed = seed * 1664525u + 1013904223u;
            uint8_t noise = static_cast<uint8_t>((seed >> 24) & 0x0F);
            pixels[static_cast<size_t>(y) * SIDE + x] =
                Color32{uint8_t((x >> 2) + noise), uint8_t((y >> 2) + noise), uint8_t(((x + y) >> 3) ^ noise),
                        uint8_t(255 - (noise >> 1))};
        }
    }
    auto png = EncodePng(SIDE, SIDE, pixels);
    if (!png) throw std::runtime_error(png.ErrorText());
    return std::move(png).Value();
}

std::string MakeBundleFile() {
    auto path = std::filesystem::temp_directory_path() / ("skiff-bench-" + std::to_string(::getpid()) + ".u3dres");
    BundleWriter writer;
    if (!writer.Add({ASSET, "texture", MakeArt(), {}}) || !writer.WriteFile(path.string())) {
        throw std::runtime_error("cannot write the benchmark bundle");
    }
    return path.string();
}

// The floor: what a program that knows the entry name would do with the two libraries alone.
size_t DecodeDirectly(const std::string& path, const std::string& entry) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) throw std::runtime_error("zip_open failed");
    zip_stat_t stat;
    zip_stat(archive, entry.c_str(), 0, &stat);
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    zip_file_t* file = zip_fopen(archive, entry.c_str(), 0);
    zip_fread(file, bytes.data(), bytes.size());
    zip_fclose(file);
    zip_discard(archive);

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) throw std::runtime_error("png");
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) throw std::runtime_error("png");
    return pixels.size();
}

size_t LoadThroughBundle(const std::string& path) {
    auto bundle = AssetBundle::LoadFromFile(path);
    auto texture = bundle->LoadAsset<Texture>(ASSET);
    if (texture == nullptr) throw std::runtime_error("bundle load failed");
    size_t size = texture->Pixels().size() * 4;
    bundle->Unload(true);
    return size;
}

void BundleOpenAndTextureLoad(benchmark::State& state) {
    static const std::string path = MakeBundleFile();
    const std::string entry = BundleWriter::EntryName(ASSET);
    double bundleSeconds = 0;
    double floorSeconds = 0;
    bool bundleFirst = true;
    for (auto _ : state) {
        // Alternate which one runs first, so cache warmth favours neither.
        for (int turn = 0; turn < 2; ++turn) {
            auto start = Clock::now();
            size_t bytes = (turn == 0) == bundleFirst ? LoadThroughBundle(path) : DecodeDirectly(path, entry);
            std::chrono::duration<double> took = Clock::now() - start;
            benchmark::DoNotOptimize(bytes);
            ((turn == 0) == bundleFirst ? bundleSeconds : floorSeconds) += took.count();
        }
        bundleFirst = !bundleFirst;
    }
    auto iterations = static_cast<double>(state.iterations());
    state.counters["bundle_ms"] = bundleSeconds / iterations * 1e3;
    state.counters["floor_ms"] = floorSeconds / iterations * 1e3;
    state.counters["ratio"] = bundleSeconds / floorSeconds;
}
BENCHMARK(BundleOpenAndTextureLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
