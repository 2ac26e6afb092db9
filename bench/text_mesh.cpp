// Mesh of a 1,000-character text: layout with the built-in font, quads into a vertex helper, and the
// filled mesh, per character; against a baseline that only walks the UTF-8 text and reads each
// character's cached glyph metrics (the least any layout must do).
#include "engine/ui/Mesh.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/Utf8.h"
#include "engine/ui/VertexHelper.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

using namespace skiff::engine;

namespace {

constexpr size_t CHARACTERS = 1000;

// Prose with a few line feeds and some accented letters, so the layout wraps, breaks and decodes
// multi-byte sequences the way a game's dialogue text does.
std::string SampleText() {
    const std::string words[] = {"The",  "quick", "brown",       "fox",          "jumps",       "over",   "the",
                                 "lazy", "dog;",  "caf\xC3\xA9", "na\xC3\xAFve", "r\xC3\xB4le", "12,345", "gold!"};
    std::string text;
    size_t characters = 0;
    for (size_t i = 0; characters < CHARACTERS; ++i) {
        std::string piece = words[i % std::size(words)] + (i % 23 == 22 ? "\n" : " ");
        text += piece;
        characters += DecodeUtf8(piece).size();
    }
    while (DecodeUtf8(text).size() > CHARACTERS)
        text.pop_back(); // the sample ends in ASCII, so this never splits a sequence
    return text;
}

void BM_TextMesh(benchmark::State& state) {
    const std::string text = SampleText();
    TextGenerationSettings settings;
    settings.font = &FontFace::Default();
    settings.fontSize = 24;
    settings.rect = {-200, -1000, 400, 2000};
    settings.textAnchor = TextAnchor::UpperCenter;
    TextGenerator generator;
    VertexHelper helper;
    Mesh mesh;
    // Warm the glyph cache and the buffers: the figure is the steady rebuild of a text that changed.
    generator.Populate(text, settings);

    using Clock = std::chrono::steady_clock;
    Clock::duration hostTime{}, baselineTime{};
    for (auto _ : state) {
        // The two are interleaved so that a noisy neighbour slows both alike.
        const auto start = Clock::now();
        float width = 0;
        size_t position = 0;
        while (position < text.size())
            width += settings.font->GetGlyph(settings.fontSize, NextCodepoint(text, position)).advance;
        benchmark::DoNotOptimize(width);
        const auto middle = Clock::now();
        generator.Populate(text, settings);
        helper.Clear();
        generator.AddQuadsTo(helper);
        helper.FillMesh(mesh);
        benchmark::DoNotOptimize(mesh.vertices.data());
        const auto end = Clock::now();
        baselineTime += middle - start;
        hostTime += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - middle).count());
    }
    if (mesh.vertices.size() != 4 * CHARACTERS) state.SkipWithError("the mesh does not have one quad per character");
    const double runs = static_cast<double>(state.iterations()) * CHARACTERS;
    const double hostNs = std::chrono::duration<double, std::nano>(hostTime).count() / runs;
    const double baselineNs = std::chrono::duration<double, std::nano>(baselineTime).count() / runs;
    state.counters["ns_per_char"] = hostNs;
    state.counters["baseline_ns_per_char"] = baselineNs;
    state.counters["ratio"] = hostNs / baselineNs;
}
BENCHMARK(BM_TextMesh)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
