// Fuzz target: font assets as bundles hand them over (any bytes as a font file): refused or named.
#include "engine/assets/Font.h"
#include "fuzz/FuzzQuiet.h"

#include <cstdint>
#include <vector>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto font = Font::Load(std::vector<uint8_t>(data, data + size), "fuzz");
    if (font.Ok() && (*font)->Bytes().size() != size) __builtin_trap();
    return 0;
}
