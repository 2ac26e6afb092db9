#pragma once
// Where cells sit in the scene, shared by both path searches: a map of w x h scene units centred on the
// component's origin, cell (0, 0) at the bottom-left.

#include "engine/base/Math.h"

#include <cstdint>

namespace skiff::host {

struct CellLayout {
    float CellW = 0;
    float CellH = 0;
    engine::Vector3 offset;

    void SetMapWidthAndHeigth(int32_t sizeX, int32_t sizeY, int32_t w, int32_t h) {
        CellW = static_cast<float>(w) / static_cast<float>(sizeX);
        CellH = static_cast<float>(h) / static_cast<float>(sizeY);
        offset = {-static_cast<float>(w) / 2 + CellW / 2, -static_cast<float>(h) / 2 + CellH / 2, 0};
    }
    engine::Vector3 Position(int32_t x, int32_t y) const {
        return engine::Vector3(CellW * static_cast<float>(x), CellH * static_cast<float>(y), 0) + offset;
    }
};

} // namespace skiff::host
