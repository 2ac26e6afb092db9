// Fuzz target: font files from outside (font bundles). The input patches a copy of the built-in font
// (four bytes of offset, then the bytes to write there), so mutations reach deep into a font that is
// otherwise well formed; the face must be refused or lay text out without crashing.
#include "engine/ui/DefaultFont.h"
#include "engine/ui/FontFace.h"
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    const auto original = DefaultFontBytes();
    std::vector<uint8_t> bytes(original.begin(), original.end());
    const uint32_t offset =
        (uint32_t{data[0]} | uint32_t{data[1]} << 8 | uint32_t{data[2]} << 16 | uint32_t{data[3]} << 24) % bytes.size();
    const size_t patch = std::min(size - 4, bytes.size() - offset);
    std::copy(data + 4, data + 4 + patch, bytes.begin() + offset);
    // A small atlas keeps each run cheap and makes the atlas start over often.
    auto face = FontFace::FromBytes(bytes, 256);
    if (!face.Ok()) return 0;
    TextGenerationSettings settings;
    settings.font = face->get();
    settings.rect = {0, 0, 200, 200};
    TextGenerator generator;
    for (int size : {9, 40}) {
        settings.fontSize = size;
        generator.Populate("Hello, W\xC3\xB6rld \xE6\x97\xA5\xE6\x9C\xAC fi\xEF\xBF\xBD\n\t!", settings);
    }
    return 0;
}
