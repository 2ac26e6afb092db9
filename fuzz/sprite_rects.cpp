// Fuzz target: sprite rectangles of a bundle description. Every sprite sub-asset is cut from a small
// texture: a rectangle, pivot, border or scale that does not fit must be refused, never read outside it.
#include "engine/assets/BundleDescription.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "fuzz/FuzzQuiet.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <span>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto description = ParseBundleDescription(std::span<const uint8_t>(data, size), "fuzz");
    if (!description.Ok()) return 0;
    auto texture = std::make_shared<Texture>(64, 32, "atlas");
    for (const auto& asset : description->assets) {
        for (const auto& sub : asset.subAssets) {
            auto sprite = Sprite::Create(texture, sub.shape, sub.name);
            if (!sprite.Ok()) continue;
            const Rect& rect = (*sprite)->GetRect();
            if (!(rect.x >= 0 && rect.y >= 0 && rect.x + rect.width <= 64 && rect.y + rect.height <= 32))
                __builtin_trap();
            if (!std::isfinite((*sprite)->PixelsPerUnit()) || (*sprite)->PixelsPerUnit() <= 0) __builtin_trap();
        }
    }
    return 0;
}
