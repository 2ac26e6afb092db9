#pragma once
// Bounds: an axis-aligned box given by its centre and its half sizes (extents).

#include "engine/base/Math.h"

namespace skiff::engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;

    Vector3 Min() const { return {center.x - extents.x, center.y - extents.y, center.z - extents.z}; }
    Vector3 Max() const { return {center.x + extents.x, center.y + extents.y, center.z + extents.z}; }
    Vector3 Size() const { return {extents.x * 2, extents.y * 2, extents.z * 2}; }
};

} // namespace skiff::engine
