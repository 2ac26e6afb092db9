#pragma once
// Real files for the asset tests, made with the libraries directly (not with the code under test): PNG
// through libpng's row writer, JPEG through libjpeg, sounds through libsndfile, MP4 headers byte by byte,
// and zip archives through libzip with whatever bundle.json a case needs.

#include "engine/base/Math.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace skiff::engine::testing {

using Bytes = std::vector<uint8_t>;

// Pixel colour by position, y counted from the top row of the file.
using PixelFunction = std::function<Color32(int x, int yFromTop)>;

Bytes MakePng(int width, int height, const PixelFunction& pixel);
Bytes MakeJpeg(int width, int height, const PixelFunction& pixel, int quality = 95);
// A sound of `frames` frames of a 440 Hz sine; format is a libsndfile SF_FORMAT_* combination.
Bytes MakeSound(int format, int channels, int rate, int frames);
// An MP4 with a movie header (timescale, duration), an audio track and a video track of the given size.
Bytes MakeMp4(uint32_t timescale, uint32_t duration, uint32_t width, uint32_t height);
Bytes ReadFileBytes(const std::string& path);
Bytes ToBytes(const std::string& text);

struct ZipEntry {
    std::string name;
    Bytes bytes;
    bool deflate = false;
};
Bytes MakeZip(const std::vector<ZipEntry>& entries);
// Rewrites the uncompressed size of one entry in both its local header and its directory record.
void PatchZipSize(Bytes& zip, const std::string& entryName, uint32_t size);
// The MS-DOS date and time (date << 16 | time) of every local header, in archive order.
std::vector<uint32_t> ZipDosTimestamps(const Bytes& zip);
// The offset of an entry's data in the archive (after its local header).
size_t ZipDataOffset(const Bytes& zip, const std::string& entryName);

// Sets a big-endian 32-bit value.
void PutU32(Bytes& bytes, size_t offset, uint32_t value);
// Recomputes the CRC of the PNG chunk starting at `chunkOffset` (its length field).
void FixPngChunkCrc(Bytes& png, size_t chunkOffset);

constexpr const char* DEJAVU_FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

} // namespace skiff::engine::testing
