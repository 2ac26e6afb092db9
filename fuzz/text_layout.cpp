// Fuzz target: text layout of arbitrary bytes as UTF-8 under arbitrary settings, checking the
// one-quad-per-character rule and that every vertex lands at a finite place.
#include "engine/base/Assert.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    TextGenerationSettings settings;
    settings.textAnchor = static_cast<TextAnchor>(data[0] % 9);
    settings.horizontalOverflow = (data[1] & 1) ? HorizontalWrapMode::Overflow : HorizontalWrapMode::Wrap;
    settings.verticalOverflow = (data[1] & 2) ? VerticalWrapMode::Overflow : VerticalWrapMode::Truncate;
    settings.lineSpacing = static_cast<float>(static_cast<int8_t>(data[1])) / 32.0f;
    settings.fontSize = data[2] % 80;
    settings.rect = {-100, -100, static_cast<float>(data[3]) * 2, static_cast<float>(data[3])};
    const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);

    static TextGenerator generator;
    generator.Populate(text, settings);
    SKIFF_ASSERT(generator.VertexCount() % 4 == 0);
    SKIFF_ASSERT(generator.Characters().size() == static_cast<size_t>(generator.VertexCount() / 4) + 1);
    SKIFF_ASSERT(generator.LineCount() >= 1);
    for (const UIVertex& v : generator.Verts())
        SKIFF_ASSERT(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    if (settings.verticalOverflow == VerticalWrapMode::Overflow) {
        // Nothing is dropped: every code point (up to the layout limit) has its quad.
        const size_t codepoints = std::min(DecodeUtf8(text).size(), TextGenerator::MAX_CHARACTERS);
        SKIFF_ASSERT(static_cast<size_t>(generator.VertexCount()) == 4 * codepoints);
    }
    (void)generator.GetPreferredWidth(text, settings);
    (void)generator.GetPreferredHeight(text, settings);
    return 0;
}
