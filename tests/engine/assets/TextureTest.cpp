// Pixel access of textures: clamped reads, ignored outside writes, whole-picture replacement.
#include "support/AssetFixtures.h"

#include "engine/assets/Texture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

// Checks the pixel rules of a texture held in memory: reads outside clamp to the nearest edge,
// while writes outside do nothing. Replacing the whole picture needs an exact pixel count or a
// decodable image, and a failed load leaves the old content. Destroying a texture empties
// references to it and drops its pixels.
TEST(Texture, ReadsClampToTheEdgeAndOutsideWritesAreIgnored) {
    Texture texture(2, 2);
    texture.SetPixel32(0, 0, {1, 2, 3, 4});
    texture.SetPixel32(1, 1, {9, 9, 9, 9});
    texture.SetPixel32(2, 0, {7, 7, 7, 7});
    texture.SetPixel32(-1, 1, {7, 7, 7, 7});
    EXPECT_EQ(texture.GetPixel32(-5, -5), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(texture.GetPixel32(8, 8), (Color32{9, 9, 9, 9}));
    // Had the write to (2, 0) been clamped like a read, this pixel would now hold sevens.
    EXPECT_EQ(texture.GetPixel32(1, 0), (Color32{0, 0, 0, 0}));
    EXPECT_EQ(texture.GetPixel(0, 0).a, 4 / 255.0f);
}

TEST(Texture, SetPixelsNeedsExactlyOnePixelEach) {
    Texture texture(3, 2);
    std::vector<Color> colors(6, Color{1, 0, 0, 1});
    texture.SetPixels(colors);
    EXPECT_EQ(texture.GetPixel32(2, 1), (Color32{255, 0, 0, 255}));
    // A 3x2 texture takes exactly 6 pixels, so both one too few and one too many must throw.
    EXPECT_THROW(texture.SetPixels(std::vector<Color>(5)), std::invalid_argument);
    EXPECT_THROW(texture.SetPixels32(std::vector<Color32>(7)), std::invalid_argument);
    EXPECT_THROW(Texture(0, 4), std::invalid_argument);
    EXPECT_THROW(Texture(20000, 4), std::invalid_argument);
}

TEST(Texture, LoadImageReplacesSizeAndPixelsButAFailureChangesNothing) {
    Texture texture(2, 2);
    texture.SetPixel32(0, 0, {5, 5, 5, 5});
    // Taken after the pixel write, so the later increase cannot be credited to that write.
    uint64_t before = texture.Revision();
    ASSERT_FALSE(texture.LoadImage(ToBytes("not an image")).Ok());
    EXPECT_EQ(texture.Width(), 2);
    EXPECT_EQ(texture.GetPixel32(0, 0), (Color32{5, 5, 5, 5}));

    ASSERT_TRUE(texture.LoadImage(MakePng(7, 3, [](int, int) { return Color32{0, 200, 0, 255}; })).Ok());
    EXPECT_EQ(texture.Width(), 7);
    EXPECT_EQ(texture.Height(), 3);
    EXPECT_EQ(texture.GetPixel32(6, 2), (Color32{0, 200, 0, 255}));
    EXPECT_GT(texture.Revision(), before);
}

TEST(Texture, DestroyEmptiesRefsAndFreesThePixels) {
    // The shared pointer keeps the object itself in memory after Destroy, which is why its state
    // can still be examined below.
    auto texture = std::make_shared<Texture>(4, 4, "t");
    Ref<Texture> ref(texture.get());
    texture->Destroy();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(texture->IsAlive());
    EXPECT_TRUE(texture->Pixels().empty());
}

} // namespace
} // namespace skiff::engine
