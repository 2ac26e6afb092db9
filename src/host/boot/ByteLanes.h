#pragma once
// Sixteen bytes tested at once (SSE2 on x86-64, NEON on ARM) for the version lists' decoder and
// comparison: their names and hashes are a few dozen bytes long, too short for a library search to pay
// for its call. A lane that compares true is all ones.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace skiff::host {

using Lanes = unsigned char __attribute__((vector_size(16)));
constexpr size_t LANES = sizeof(Lanes);

inline Lanes LoadLanes(const char* data) {
    Lanes lanes;
    std::memcpy(&lanes, data, LANES);
    return lanes;
}

inline bool AnyLane(Lanes lanes) {
    uint64_t low, high;
    std::memcpy(&low, &lanes, 8);
    std::memcpy(&high, reinterpret_cast<const char*>(&lanes) + 8, 8);
    return (low | high) != 0;
}

} // namespace skiff::host
