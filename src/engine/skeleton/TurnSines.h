#pragma once
// Sines and cosines of angles in degrees, many at a time. A skeleton turns every bone every frame; one
// library call per angle costs more than the rest of its matrix, while this branch-free loop over
// arrays lets the compiler work on several angles per instruction.

#include <cstddef>

namespace skiff::engine::skeleton {

// sines[i], cosines[i] of degrees[i] for i below `count`. Accurate to a few units in the last place for
// angles up to ten million degrees, past which (and for NaN and infinities) the library's functions
// give the answer. The arrays do not overlap.
void SinesAndCosines(const float* degrees, float* sines, float* cosines, size_t count);

} // namespace skiff::engine::skeleton
