#pragma once
// The font file built into the engine (DejaVu Sans), used when a text names no font of its own.

#include <cstdint>
#include <span>

namespace skiff::engine {

std::span<const uint8_t> DefaultFontBytes();

} // namespace skiff::engine
