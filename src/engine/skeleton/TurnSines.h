#pragma once
// Sines and cosines of angles in degrees, many at a time. A skeleton turns every bone every frame; one
// library call per angle costs more than the rest of its matrix, while this fixed-size, branch-free form
// lets the compiler work on several angles per instruction.

#include <cstddef>

namespace skiff::engine::skeleton {

// Angles are handled in blocks of this many; a caller pads the last block.
constexpr size_t TURN_BLOCK = 16;

// sines[i], cosines[i] of degrees[i] for one block. Accurate to a few units in the last place for
// angles up to ten million degrees, past which (and for NaN and infinities) the library's functions
// give the answer.
void SinesAndCosines(const float (&degrees)[TURN_BLOCK], float (&sines)[TURN_BLOCK], float (&cosines)[TURN_BLOCK]);

} // namespace skiff::engine::skeleton
