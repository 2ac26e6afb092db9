// Bundle building: reproducible bytes and refusal of names and types the reader would not accept.
#include "support/AssetFixtures.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

// The list is built anew on each call because the callers move the inputs out. Its order, b, a, c,
// is unsorted in both directions, so neither forward nor reversed adding happens to match the
// sorted result.
std::vector<BundleAssetInput> Inputs() {
    SubAssetDescription sprite;
    sprite.name = "s";
    sprite.type = "sprite";
    sprite.shape.rect = Rect{0, 0, 2, 2};
    return {
        {"b/two.txt", "text", ToBytes(std::string(5000, 'x')), {}},
        {"a/one.png", "texture", MakePng(2, 2, [](int, int) { return Color32{}; }), {sprite}},
        {"c/three.mat", "material", ToBytes(R"({"shader": "s"})"), {}},
    };
}

TEST(BundleWriter, TheSameAssetsGiveTheSameBytesWhateverTheOrderAndTime) {
    BundleWriter forward, backward;
    // The loop keeps the returned temporary alive until it ends, so moving out of its elements is
    // fine.
    for (auto& input : Inputs()) ASSERT_TRUE(forward.Add(std::move(input)).Ok());
    auto reversed = Inputs();
    std::reverse(reversed.begin(), reversed.end());
    for (auto& input : reversed) ASSERT_TRUE(backward.Add(std::move(input)).Ok());
    auto first = forward.Build();
    auto second = backward.Build();
    ASSERT_TRUE(first.Ok()) << first.ErrorText();
    ASSERT_TRUE(second.Ok()) << second.ErrorText();
    // The whole archives are compared, so entry order, compressed data and zip records all have to
    // agree.
    EXPECT_EQ(*first, *second);

    // Every entry carries 1980-01-01 00:00, so the clock of the build machine never shows in the bytes.
    auto stamps = ZipDosTimestamps(*first);
    ASSERT_EQ(stamps.size(), 4u); // bundle.json and three payloads
    // The upper half is the DOS date, (year - 1980) * 512 + month * 32 + day: 0 + 32 + 1 = 33, or
    // 0x21. The lower half is the time, zero for midnight.
    for (uint32_t stamp : stamps) EXPECT_EQ(stamp, (0x21u << 16) | 0u);

    auto bundle = AssetBundle::LoadFromMemory(*first, "built.u3dres");
    ASSERT_NE(bundle, nullptr);
    // Reading the bundle back gives the names in sorted order, although they were added as b, a,
    // c.
    EXPECT_EQ(bundle->GetAllAssetNames(), (std::vector<std::string>{"a/one.png", "b/two.txt", "c/three.mat"}));
}

TEST(BundleWriter, RefusesWhatTheReaderWouldRefuse) {
    SubAssetDescription sprite;
    sprite.name = "s";
    sprite.shape.rect = Rect{0, 0, 1, 1};
    struct Case {
        const char* label;
        BundleAssetInput input;
        const char* expected;
    };
    // The payloads are empty in each row, so the refusal has to rest on the name, the type or the
    // sub-assets.
    const Case cases[] = {
        {"climbing name", {"../x.txt", "text", {}, {}}, "relative path"},
        {"absolute name", {"/x.txt", "text", {}, {}}, "relative path"},
        {"empty segment", {"a//x.txt", "text", {}, {}}, "relative path"},
        {"bad type", {"x.txt", "Text!", {}, {}}, "bad type"},
        {"sprite as a main asset", {"x.png", "sprite", {}, {}}, "bad type"},
        {"sprites on text", {"x.txt", "text", {}, {sprite}}, "only textures"},
    };
    for (const auto& c : cases) {
        BundleWriter writer;
        // The table is const, so the input is copied; a fresh writer keeps one row's asset from
        // affecting the next.
        auto added = writer.Add(c.input);
        ASSERT_FALSE(added.Ok()) << c.label;
        EXPECT_NE(added.ErrorText().find(c.expected), std::string::npos) << c.label << ": " << added.ErrorText();
    }
    BundleWriter writer;
    // Both calls use one writer, since a clash shows only against a name already added.
    ASSERT_TRUE(writer.Add({"X.txt", "text", {}, {}}).Ok());
    EXPECT_FALSE(writer.Add({"x.TXT", "text", {}, {}}).Ok()); // names are one case

    SubAssetDescription badSprite = sprite;
    badSprite.shape.pixelsPerUnit = 0;
    BundleWriter invalid;
    // A sprite's values are checked later than names and types: Add accepts zero pixelsPerUnit and
    // Build refuses it, naming the field.
    ASSERT_TRUE(invalid.Add({"x.png", "texture", {}, {badSprite}}).Ok());
    auto built = invalid.Build();
    ASSERT_FALSE(built.Ok());
    EXPECT_NE(built.ErrorText().find("pixelsPerUnit"), std::string::npos) << built.ErrorText();
}

} // namespace
} // namespace skiff::engine
