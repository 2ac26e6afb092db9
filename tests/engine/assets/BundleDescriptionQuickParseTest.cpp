// The quick reader of plain bundle descriptions against the full one: wherever the quick path decides,
// it must give exactly what the full reader gives, and it must decide the descriptions the writer makes.
#include "engine/assets/BundleDescriptionQuickParse.h"

#include "engine/assets/BundleDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

// The span borrows the string's storage without copying it, so the string must outlive each use of
// the span. The tests here pass named strings that live to the end of their scope.
std::span<const uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Both arguments are pasted in unchanged. The extra text lands straight after the version number,
// so it must bring its own leading comma, and several assets need commas between them from the
// caller. Wrap("") gives {"format": "skiff-bundle", "version": 1, "assets": []}.
std::string Wrap(const std::string& assets, const std::string& extra = "") {
    return R"({"format": "skiff-bundle", "version": 1)" + extra + R"(, "assets": [)" + assets + "]}";
}

const std::string TEXT = R"({"name": "Config/A.txt", "type": "text", "entry": "assets/a", "size": 5})";
// The numbers come in several JSON spellings: 3.2e1 is 32, and -0 and 1.5 must read alike in both
// readers. The second sprite leaves out pivot, pixelsPerUnit and border, so the readers must also
// agree on what absent fields become.
const std::string SPRITES =
    R"({"name": "ui/atlas.png", "type": "texture", "entry": "assets/atlas", "size": 20412, "subAssets": [
        {"name": "Icon", "type": "sprite", "rect": [0, 1.5, 32, 3.2e1], "pivot": [0.25, -0], "pixelsPerUnit": 64,
         "border": [1, 2, 3, 4], "note": {"free": [true, false, null, "x"]}},
        {"name": "bar", "type": "sprite", "rect": [32, 0, 16, 8]}]})";

TEST(BundleDescriptionQuickParse, DecidesWhatTheFullReaderDecidesAndLeavesTheRestToIt) {
    struct Case {
        const char* label;
        std::string json;
        bool quick; // whether the quick path decides it
    };
    const std::vector<Case> cases = {
        {"one text asset", Wrap(TEXT), true},
        {"a texture with sprites and unknown fields", Wrap(TEXT + "," + SPRITES, R"(, "tool": {"v": [1, 2.5e-3]})"),
         true},
        {"no assets", Wrap(""), true},
        {"fields in another order", R"({"assets": [], "version": 1, "format": "skiff-bundle"})", true},
        {"an escaped name", Wrap(R"({"name": "a\u0041.txt", "type": "text", "entry": "a", "size": 1})"), false},
        {"a non-ASCII name", Wrap(R"({"name": "图.txt", "type": "text", "entry": "a", "size": 1})"), false},
        {"a field given twice", Wrap(R"({"name": "a", "name": "b", "type": "text", "entry": "a", "size": 1})"), false},
        {"an asset listed twice", Wrap(TEXT + "," + TEXT), false},
        {"a size with an exponent", Wrap(R"({"name": "a", "type": "text", "entry": "a", "size": 1e3})"), false},
        {"a negative size", Wrap(R"({"name": "a", "type": "text", "entry": "a", "size": -1})"), false},
        {"a size past the limit", Wrap(R"({"name": "a", "type": "text", "entry": "a", "size": 99999999999})"), false},
        {"sprites on a text", Wrap(R"({"name": "a", "type": "text", "entry": "a", "size": 1, "subAssets": [
            {"name": "s", "type": "sprite", "rect": [0, 0, 1, 1]}]})"),
         false},
        {"a rect beyond float range", Wrap(R"({"name": "a", "type": "texture", "entry": "a", "size": 1,
            "subAssets": [{"name": "s", "type": "sprite", "rect": [0, 0, 1e39, 1]}]})"),
         false},
        {"a version of another kind", R"({"format": "skiff-bundle", "version": 1.0, "assets": []})", false},
        {"a trailing comma", Wrap(TEXT + ","), false},
        {"text after the object", Wrap(TEXT) + " x", false},
        {"a leading zero", Wrap(R"({"name": "a", "type": "text", "entry": "a", "size": 01})"), false},
        {"an unsafe entry", Wrap(R"({"name": "a", "type": "text", "entry": "../a", "size": 1})"), false},
        {"cut short", Wrap(TEXT).substr(0, 40), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The same bytes go through the quick path, the full reader and the entry point that
        // chooses between them. The last two get the same label because their error texts are
        // compared below.
        auto quick = QuickParseBundleDescription(Bytes(c.json));
        auto full = ParseBundleDescriptionFully(Bytes(c.json), "bundle 'x'");
        auto chosen = ParseBundleDescription(Bytes(c.json), "bundle 'x'");
        EXPECT_EQ(quick.has_value(), c.quick);
        // This must stop the test on a mismatch: the branch below dereferences chosen after
        // checking only full.
        ASSERT_EQ(chosen.Ok(), full.Ok());
        if (full.Ok()) {
            // Descriptions are compared by their written form, so a difference shows only in what
            // SerializeBundleDescription writes out.
            EXPECT_EQ(SerializeBundleDescription(*chosen), SerializeBundleDescription(*full));
            if (quick) {
                EXPECT_EQ(SerializeBundleDescription(*quick), SerializeBundleDescription(*full));
            }
        } else {
            EXPECT_FALSE(quick.has_value()) << "the quick path accepted what the full reader refuses";
            EXPECT_EQ(chosen.ErrorText(), full.ErrorText());
        }
    }
}

TEST(BundleDescriptionQuickParse, TakesWhatTheWriterWrites) {
    BundleDescription description;
    // Each asset is filled in before the next is appended. In contiguous storage, such as a
    // std::vector, a later emplace_back may move the elements and leave this reference dangling.
    AssetDescription& text = description.assets.emplace_back();
    text.name = "config/a.txt";
    text.type = "text";
    text.entry = "assets/config/a.txt";
    text.size = 12;
    AssetDescription& atlas = description.assets.emplace_back();
    atlas.name = "ui/atlas.png";
    atlas.type = "texture";
    atlas.entry = "assets/ui/atlas.png";
    atlas.size = 4096;
    SubAssetDescription& sprite = atlas.subAssets.emplace_back();
    sprite.name = "icon";
    sprite.type = "sprite";
    sprite.shape.rect = Rect{1, 2, 30.5f, 40};
    // Neither 0.1 nor 0.9 is exact in binary, so the decimals written must read back to floats
    // that write the same text again.
    sprite.shape.pivot = Vector2{0.1f, 0.9f};
    sprite.shape.pixelsPerUnit = 48;
    sprite.shape.border = Vector4{1, 2, 3, 4};
    const std::string json = SerializeBundleDescription(description);
    auto quick = QuickParseBundleDescription(Bytes(json));
    ASSERT_TRUE(quick.has_value()) << json;
    // Being accepted is not enough: writing the parsed result must reproduce the text byte for
    // byte, so a value dropped or rounded on the way would show here.
    EXPECT_EQ(SerializeBundleDescription(*quick), json);
}

} // namespace
} // namespace skiff::engine
