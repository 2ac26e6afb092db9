// Layout and mesh rebuild of a screen of 500 images and 100 texts of 50 characters after every text
// changed, per character, against the text generator alone laying out the same texts with the same
// settings (the part of a rebuild no implementation can skip).
#include "BenchRatio.h"
#include "UiScreen.h"
#include "engine/assembly/GameApp.h"

#include "engine/ui/UiSystem.h"

using namespace skiff::engine;

namespace {

void BM_UiRebuild(benchmark::State& state) {
    GameApp app;
    skiff::bench::UiScreen screen(app);
    UiSystem& ui = UiSystem::Of(app);
    ui.Layout();
    std::vector<std::string> labels[2];
    for (int t = 0; t < skiff::bench::UiScreen::TEXTS; ++t) {
        labels[0].push_back(skiff::bench::UiScreen::Label(t, false));
        labels[1].push_back(skiff::bench::UiScreen::Label(t, true));
    }
    std::vector<TextGenerationSettings> settings;
    for (Text* text : screen.texts) settings.push_back(text->GetGenerationSettings(text->GetPixelAdjustedRect()));
    TextGenerator generator;
    int round = 0;
    size_t characters = 0;
    for (const auto& label : labels[0]) characters += label.size();
    skiff::bench::MeasureRatio(
        state, static_cast<double>(characters),
        [&] {
            round ^= 1;
            for (size_t t = 0; t < screen.texts.size(); ++t) screen.texts[t]->SetText(labels[round][t]);
            ui.Layout();
        },
        [&] {
            for (size_t t = 0; t < settings.size(); ++t) {
                generator.Populate(labels[round][t], settings[t]);
                benchmark::DoNotOptimize(generator.Verts().data());
            }
        });
    for (Text* text : screen.texts)
        if (text->IsDirty()) state.SkipWithError("a text was not rebuilt");
}
BENCHMARK(BM_UiRebuild)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
