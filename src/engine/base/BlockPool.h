#pragma once
// Storage for the small objects every frame walks (components, routine frames and their records): blocks
// of equal size handed out from large slabs, so objects made one after another lie next to each other in
// memory instead of wherever the general allocator put them. Freed blocks are reused by the next object
// of that size; slabs live until the process ends.
//
// Sanitizer builds give those objects the general allocator instead (SKIFF_USE_BLOCK_POOL is 0), so that
// a use after free is still caught there.

#include <cstddef>
#include <new>

namespace skiff::engine {

#if defined(__SANITIZE_ADDRESS__)
#define SKIFF_USE_BLOCK_POOL 0
#else
#define SKIFF_USE_BLOCK_POOL 1
#endif

class BlockPool {
public:
    static void* Allocate(std::size_t size);
    static void Free(void* block, std::size_t size) noexcept;

    // What the pooled types' operator new and delete call: the pool, or the general allocator in
    // sanitizer builds.
    static void* New(std::size_t size) { return SKIFF_USE_BLOCK_POOL ? Allocate(size) : ::operator new(size); }
    static void Delete(void* block, std::size_t size) noexcept {
        if (SKIFF_USE_BLOCK_POOL) {
            Free(block, size);
        } else {
            ::operator delete(block);
        }
    }

    // Blocks above this size come from the general allocator.
    static constexpr std::size_t LARGEST_POOLED = 512;
};

} // namespace skiff::engine
