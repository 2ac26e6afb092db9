#pragma once
// Shared owners of the assets scripts hand to the animation components.

#include "engine/assets/Sprite.h"

#include <memory>
#include <vector>

namespace skiff::host::bindings {

// Empty for nil or a destroyed asset.
template <typename T>
std::shared_ptr<T> SharedAsset(T* asset) {
    if (asset == nullptr || !asset->IsAlive()) return nullptr;
    return std::static_pointer_cast<T>(asset->Share());
}

// Destroyed sprites are left out.
inline std::vector<std::shared_ptr<engine::Sprite>> SharedSprites(const std::vector<engine::Sprite*>& list) {
    std::vector<std::shared_ptr<engine::Sprite>> shared;
    shared.reserve(list.size());
    for (engine::Sprite* sprite : list)
        if (auto owner = SharedAsset(sprite); owner != nullptr) shared.push_back(std::move(owner));
    return shared;
}

} // namespace skiff::host::bindings
