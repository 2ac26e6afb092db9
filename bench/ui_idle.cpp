// One idle frame of a screen of 5,000 images under three canvases (nothing moved, nothing changed), per
// graphic, beside the least an idle frame can do: walking a vector of 5,000 pointers and testing a dirty
// flag on each (the floor).
#include "BenchRatio.h"

#include "engine/assembly/GameApp.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSystem.h"

#include <memory>
#include <string>
#include <vector>

using namespace skiff::engine;

namespace {

constexpr int GRAPHICS = 5'000;
constexpr int CANVASES = 3;

struct FloorItem {
    bool dirty = false;
    int payload = 0;
};

void BM_UiIdle(benchmark::State& state) {
    GameApp app;
    app.GetClock().SetFixedStep(1.0f / 30);
    app.GetDevice().SetScreenSize(720, 1280);
    auto texture = std::make_shared<Texture>(16, 16, "icons");
    texture->Apply();
    auto sprite = Sprite::CreateWhole(texture, "icon");
    World& world = app.GetWorld();
    std::vector<ScreenObject*> canvases;
    for (int c = 0; c < CANVASES; ++c) {
        ScreenObject& object = world.CreateObject("Canvas" + std::to_string(c), nullptr, TransformKind::Rect);
        object.AddComponent<Canvas>().SetSortingOrder(c);
        canvases.push_back(&object);
    }
    // Rows of panels of ten icons, as list screens nest them.
    std::vector<Image*> images;
    ScreenObject* panel = nullptr;
    for (int i = 0; i < GRAPHICS; ++i) {
        if (i % 10 == 0)
            panel = &world.CreateObject("row" + std::to_string(i / 10),
                                        canvases[static_cast<size_t>(i / 10 % CANVASES)], TransformKind::Rect);
        ScreenObject& object = world.CreateObject("icon" + std::to_string(i), panel, TransformKind::Rect);
        RectTransform& rect = *object.GetRectTransform();
        rect.SetAnchoredPosition({static_cast<float>(i % 10) * 40, static_cast<float>(i / 10 % 30) * 40});
        rect.SetSizeDelta({32, 32});
        Image& image = object.AddComponent<Image>();
        image.SetSprite(sprite);
        images.push_back(&image);
    }
    app.Frame(); // lays out and builds every mesh once
    app.Frame();

    std::vector<std::unique_ptr<FloorItem>> items;
    for (int i = 0; i < GRAPHICS; ++i) items.push_back(std::make_unique<FloorItem>());
    std::vector<FloorItem*> floor;
    for (auto& item : items) floor.push_back(item.get());
    items[GRAPHICS / 2]->dirty = true;
    skiff::bench::MeasureRatio(
        state, GRAPHICS, [&] { app.Frame(); },
        [&] {
            for (FloorItem* item : floor) {
                if (item->dirty) ++item->payload;
                benchmark::DoNotOptimize(item);
            }
        });
    for (Image* image : images)
        if (image->IsDirty() || image->Depth() < 0) state.SkipWithError("an image was left dirty or undrawn");
}
BENCHMARK(BM_UiIdle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
