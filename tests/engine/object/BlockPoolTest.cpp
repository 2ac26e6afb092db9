// The component pool's blocks: same-size blocks are adjacent, freed ones are reused, sizes never mix.
#include "engine/base/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace skiff::engine {
namespace {

// The pool is static, so this test frees everything it took: the 3000 blocks, the one of another
// size and the large one.
TEST(BlockPool, HandsOutAdjacentAlignedBlocksAndReusesFreedOnes) {
    std::vector<void*> blocks;
    for (int i = 0; i < 3000; ++i) blocks.push_back(BlockPool::Allocate(104)); // several slabs' worth
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    size_t adjacent = 0;
    for (size_t i = 1; i < blocks.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(blocks[i]) % 16, 0u);
        // A 104-byte request takes up 112 bytes, the next multiple of 16 (7 * 16), which also
        // keeps the following block aligned. The comparison adds 1 for a neighbouring pair and 0
        // for a jump.
        adjacent += static_cast<char*>(blocks[i]) - static_cast<char*>(blocks[i - 1]) == 112;
    }
    // Of the 2999 pairs more than 2700 must be neighbours; the slack is for the jumps from one
    // slab to the next.
    EXPECT_GT(adjacent, blocks.size() * 9 / 10) << "blocks of one size follow each other within a slab";
    // Every block holds its full size without touching its neighbours.
    for (size_t i = 0; i < blocks.size(); ++i) std::memset(blocks[i], static_cast<int>(i & 0xff), 104);
    // Byte 103 is the last one requested. Neighbours get different fill values, so a later block
    // that overlapped this one would have changed it.
    for (size_t i = 0; i < blocks.size(); ++i) EXPECT_EQ(static_cast<unsigned char*>(blocks[i])[103], i & 0xff);

    void* freed = blocks[10];
    BlockPool::Free(freed, 104);
    // 100 bytes also round up to 112, so this request falls in the class of the block just freed.
    EXPECT_EQ(BlockPool::Allocate(100), freed) << "a block of the same size class is reused";
    void* other = BlockPool::Allocate(200);
    EXPECT_EQ(distinct.count(other), 0u) << "another size class never hands out these blocks";
    void* large = BlockPool::Allocate(BlockPool::LARGEST_POOLED + 1);
    ASSERT_NE(large, nullptr);
    BlockPool::Free(large, BlockPool::LARGEST_POOLED + 1);
    BlockPool::Free(other, 200);
    // This loop also returns the block handed out again for 100 bytes, as it is still blocks[10].
    // It goes back exactly once, under the same size class.
    for (void* block : blocks) BlockPool::Free(block, 104);
}

} // namespace
} // namespace skiff::engine
