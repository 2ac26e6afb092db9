// The built-in font's bytes, from the array the build generates out of the font file.
#include "engine/ui/DefaultFont.h"

#include <cstddef>

namespace skiff::engine {

namespace embedded {
extern const unsigned char DefaultFontData[];
extern const std::size_t DefaultFontDataSize;
} // namespace embedded

std::span<const uint8_t> DefaultFontBytes() {
    return {reinterpret_cast<const uint8_t*>(embedded::DefaultFontData), embedded::DefaultFontDataSize};
}

} // namespace skiff::engine
