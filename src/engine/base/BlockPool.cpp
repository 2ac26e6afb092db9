// Size-class slabs for components.
#include "engine/base/BlockPool.h"

#include <array>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace skiff::engine {

namespace {

constexpr std::size_t GRANULE = 16;
constexpr std::size_t CLASSES = BlockPool::LARGEST_POOLED / GRANULE;
constexpr std::size_t SLAB_BYTES = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct SizeClass {
    FreeBlock* freeList = nullptr;
    std::byte* cursor = nullptr; // the unused rest of the newest slab
    std::byte* end = nullptr;
};

struct Pools {
    // Components are made on the main thread, but a worker may free an object tree at exit; the lock is
    // uncontended in practice.
    std::mutex mutex;
    std::array<SizeClass, CLASSES> classes;
    std::vector<std::unique_ptr<std::byte[]>> slabs;
};

Pools& ThePools() {
    // Never destroyed: components of static objects may be freed after it would have been.
    static Pools* pools = new Pools();
    return *pools;
}

std::size_t ClassOf(std::size_t size) { return (size + GRANULE - 1) / GRANULE - 1; }

} // namespace

void* BlockPool::Allocate(std::size_t size) {
    if (size == 0 || size > LARGEST_POOLED) return ::operator new(size);
    Pools& pools = ThePools();
    std::lock_guard lock(pools.mutex);
    SizeClass& sizeClass = pools.classes[ClassOf(size)];
    if (FreeBlock* block = sizeClass.freeList) {
        sizeClass.freeList = block->next;
        return block;
    }
    std::size_t blockBytes = (ClassOf(size) + 1) * GRANULE;
    if (sizeClass.cursor == nullptr || static_cast<std::size_t>(sizeClass.end - sizeClass.cursor) < blockBytes) {
        pools.slabs.push_back(std::make_unique<std::byte[]>(SLAB_BYTES));
        sizeClass.cursor = pools.slabs.back().get();
        sizeClass.end = sizeClass.cursor + SLAB_BYTES;
    }
    void* block = sizeClass.cursor;
    sizeClass.cursor += blockBytes;
    return block;
}

void BlockPool::Free(void* block, std::size_t size) noexcept {
    if (block == nullptr) return;
    if (size == 0 || size > LARGEST_POOLED) {
        ::operator delete(block);
        return;
    }
    Pools& pools = ThePools();
    std::lock_guard lock(pools.mutex);
    SizeClass& sizeClass = pools.classes[ClassOf(size)];
    auto* freed = static_cast<FreeBlock*>(block);
    freed->next = sizeClass.freeList;
    sizeClass.freeList = freed;
}

} // namespace skiff::engine
