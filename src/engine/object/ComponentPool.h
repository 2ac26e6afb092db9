#pragma once
// Storage for components: blocks of equal size handed out from large slabs, so the components a frame
// walks lie next to each other in memory instead of wherever the general allocator put them. Freed
// blocks are reused by the next component of that size; slabs live until the process ends.
//
// Components of sanitizer builds use the general allocator instead (see Component.cpp), so that a use
// after free of a component is still caught there.

#include <cstddef>

namespace skiff::engine {

class ComponentPool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size) noexcept;

    // Blocks above this size come from the general allocator.
    static constexpr std::size_t LARGEST_POOLED = 512;
};

} // namespace skiff::engine
