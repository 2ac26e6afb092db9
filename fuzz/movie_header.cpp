// Fuzz target: the header of movie assets (MP4 boxes: length, picture size). Refuse or read; never crash
// or loop, and what is read is in range.
#include "engine/assets/VideoClip.h"
#include "fuzz/FuzzQuiet.h"

#include <cmath>
#include <cstdint>
#include <span>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto header = ReadMovieHeader(std::span<const uint8_t>(data, size));
    if (!header.Ok()) return 0;
    if (!std::isfinite(header->lengthSeconds) || header->lengthSeconds < 0 || header->width < 0 || header->height < 0)
        __builtin_trap();
    return 0;
}
