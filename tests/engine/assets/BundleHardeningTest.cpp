// Bundles that are broken, lie about their contents or attack the reader: each is refused with a log line
// naming the bundle (and the asset) and a null result, never a crash or an unbounded allocation.
#include "support/AssetFixtures.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "engine/io/Log.h"
#include "engine/loop/EngineContext.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

// The assets text goes between the brackets unchecked, which lets a case put malformed or
// contradictory records there.
std::string Description(const std::string& assets) {
    return R"({"format": "skiff-bundle", "version": 1, "assets": [)" + assets + "]}";
}

// The size is text and is pasted without quotes, so a case decides its JSON kind: 10 gives a
// number, -5 a negative one, and "5" with its own quotes a string. The extra text follows the size
// directly and must start with a comma. Nothing is escaped.
std::string Asset(const std::string& name, const std::string& type, const std::string& entry, const std::string& size,
                  const std::string& extra = "") {
    return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", "entry": ")" + entry + R"(", "size": )" + size +
           extra + "}";
}

// The description goes in as the first entry, compressed. The entries are whatever the case
// passes, with no check that they match the description, so an asset can name an entry that is
// absent or of another size.
Bytes Zip(const std::string& json, std::vector<ZipEntry> entries = {}) {
    entries.insert(entries.begin(), ZipEntry{"bundle.json", ToBytes(json), true});
    return MakeZip(entries);
}

Bytes ValidBundle() {
    BundleWriter writer;
    (void)writer.Add({"ui/a.png",
                      "texture",
                      MakePng(16, 16,
                              [](int x, int y) {
                                  return Color32{uint8_t(x), uint8_t(y), 0, 255};
                              }),
                      {}});
    (void)writer.Add({"config/b.txt", "text", Bytes(4000, 'b'), {}});
    return writer.Build().Value();
}

// An entry that inflates to far more than its records admit: 8 MiB of zeros, recorded as 1000 bytes.
Bytes RealBomb() {
    Bytes zip =
        Zip(Description(Asset("bomb.txt", "text", "assets/bomb", "1000")), {{"assets/bomb", Bytes(8u << 20, 0), true}});
    // The patch has to follow the zip's making, which records the true size. With the records and
    // the description both saying 1000, the bundle opens, and the excess shows only when the entry
    // is inflated during the asset's load.
    PatchZipSize(zip, "assets/bomb", 1000);
    return zip;
}

// Records that claim 300 MB from a few compressed bytes.
Bytes DeclaredBomb() {
    Bytes zip = Zip(Description(Asset("bomb.txt", "text", "assets/bomb", "300000000")),
                    {{"assets/bomb", Bytes(1000, 0), true}});
    // Deflate expands by at most about 1032 to 1, so 300,000,000 bytes would need roughly 290,000
    // compressed ones. A thousand zeros compress to far fewer, so the claim can be refused at
    // opening without inflating anything.
    PatchZipSize(zip, "assets/bomb", 300000000);
    return zip;
}

Bytes CorruptStoredPayload() {
    Bytes png = MakePng(8, 8, [](int, int) { return Color32{1, 2, 3, 255}; });
    Bytes zip =
        Zip(Description(Asset("a.png", "texture", "assets/a", std::to_string(png.size()))), {{"assets/a", png, false}});
    // The payload is stored, not deflated, so this offset falls on the middle byte of the PNG
    // itself. XOR with a nonzero value is sure to change the byte while the size stays as
    // recorded, which leaves the checksum to reveal the damage.
    zip[ZipDataOffset(zip, "assets/a") + png.size() / 2] ^= 0x5A;
    return zip;
}

// The label also serves as the bundle's name, which the log line must repeat. The expected text is
// a fragment to be found in the log, and make runs only when the loop reaches its row.
struct BadBundle {
    const char* label;
    std::function<Bytes()> make;
    const char* expected;
};

TEST(BundleHardening, BundlesThatCannotBeOpenedAreRefusedWithTheReason) {
    // Rows that test a bad path add no payload, yet expect "is refused" and not "missing": the
    // path itself has to be reported. The deeply nested description has 5000 opening and 5000
    // closing brackets, so it is balanced and only its depth is wrong. Each row expects its own
    // reason in the log, so a refusal for some other cause does not pass.
    const BadBundle cases[] = {
        {"empty file", [] { return Bytes{}; }, "cannot open as a zip archive"},
        {"not a zip", [] { return ToBytes("PK but not really a zip archive at all"); }, "cannot open as a zip archive"},
        {"truncated",
         [] {
             Bytes b = ValidBundle();
             // A zip keeps its central directory at the end, so dropping the last four tenths
             // takes the directory's end record away; 1000 bytes would become 600.
             b.resize(b.size() * 6 / 10);
             return b;
         },
         "cannot open as a zip archive"},
        {"no description",
         [] {
             return MakeZip({{"assets/a", ToBytes("x")}});
         },
         "entry 'bundle.json': missing"},
        {"description not json", [] { return Zip("{\"format\": "); }, "bad JSON"},
        {"description nested deep", [] { return Zip(std::string(5000, '[') + std::string(5000, ']')); },
         "nested deeper"},
        {"description of another format", [] { return Zip(R"({"format": "other", "version": 1, "assets": []})"); },
         "not a bundle description"},
        {"future format version", [] { return Zip(R"({"format": "skiff-bundle", "version": 7, "assets": []})"); },
         "version 7 is not supported"},
        {"assets not a list", [] { return Zip(R"({"format": "skiff-bundle", "version": 1, "assets": {}})"); },
         "'assets' must be an array"},
        {"missing entry", [] { return Zip(Description(Asset("a.txt", "text", "assets/none", "1"))); },
         "'assets/none': missing"},
        {"entry climbing out", [] { return Zip(Description(Asset("a.txt", "text", "../../etc/passwd", "1"))); },
         "is refused"},
        {"absolute entry", [] { return Zip(Description(Asset("a.txt", "text", "/etc/passwd", "1"))); }, "is refused"},
        {"entry with an empty segment", [] { return Zip(Description(Asset("a.txt", "text", "assets//a", "1"))); },
         "is refused"},
        {"asset name climbing out", [] { return Zip(Description(Asset("../a.txt", "text", "a", "1"))); },
         "not a relative path"},
        {"size that differs",
         [] {
             // The archive is consistent in itself with 5 bytes in the entry; only the
             // description's 10 disagrees.
             return Zip(Description(Asset("a.txt", "text", "assets/a", "10")), {{"assets/a", ToBytes("12345")}});
         },
         "holds 5 bytes, the bundle description says 10"},
        {"size as text",
         [] {
             return Zip(Description(Asset("a.txt", "text", "assets/a", "\"5\"")), {{"assets/a", ToBytes("12345")}});
         },
         "'size' must be a byte count"},
        {"negative size",
         [] {
             return Zip(Description(Asset("a.txt", "text", "assets/a", "-5")), {{"assets/a", ToBytes("12345")}});
         },
         "'size' must be a byte count"},
        {"size past the limit", [] { return Zip(Description(Asset("a.txt", "text", "assets/a", "1000000000000"))); },
         "more than the limit"},
        {"records claiming a bomb", DeclaredBomb, "more than deflate can produce"},
        {"name as a number", [] { return Zip(Description(R"({"name": 5, "type": "text", "entry": "a", "size": 1})")); },
         "'name' must be a string"},
        {"bad type name",
         [] {
             return Zip(Description(Asset("a.txt", "Tex ture", "a", "1")), {{"a", ToBytes("x")}});
         },
         "bad type name"},
        {"asset listed twice",
         [] {
             // Both records point at the same existing entry, so what clashes is the names: a.txt
             // and A.TXT count as one.
             return Zip(Description(Asset("a.txt", "text", "a", "1") + "," + Asset("A.TXT", "text", "a", "1")),
                        {{"a", ToBytes("x")}});
         },
         "appears twice"},
        {"sprites on a sound",
         [] {
             return Zip(Description(Asset("a.wav", "audio", "a", "1",
                                          R"(, "subAssets": [{"name": "s", "type": "sprite", "rect": [0, 0, 1, 1]}])")),
                        {{"a", ToBytes("x")}});
         },
         "only textures have sub-assets"},
        {"sprite without a rectangle",
         [] {
             return Zip(Description(
                            Asset("a.png", "texture", "a", "1", R"(, "subAssets": [{"name": "s", "type": "sprite"}])")),
                        {{"a", ToBytes("x")}});
         },
         "'rect' must be an array of 4 numbers"},
    };
    for (const auto& bad : cases) {
        // A new capture for each row keeps a line logged for an earlier bundle from satisfying
        // this row's checks.
        LogCapture log;
        auto bundle = AssetBundle::LoadFromMemory(bad.make(), bad.label);
        EXPECT_EQ(bundle, nullptr) << bad.label;
        EXPECT_TRUE(log.Contains(std::string("AssetBundle '") + bad.label + "'")) << bad.label;
        EXPECT_TRUE(log.Contains(bad.expected))
            << bad.label << ": " << (log.Lines().empty() ? "" : log.Lines().back().message);
    }
}

TEST(BundleHardening, AMissingFileIsRefusedWithItsPath) {
    LogCapture log;
    // The log names the bundle by the last part of the path, ui.u3dres, and gives the full path in
    // the reason.
    EXPECT_EQ(AssetBundle::LoadFromFile("/nonexistent/dir/ui.u3dres"), nullptr);
    EXPECT_TRUE(log.Contains("AssetBundle 'ui.u3dres': cannot open '/nonexistent/dir/ui.u3dres'"));
}

// The asset field must equal the name that make puts into the bundle, since the loop loads it by
// that name.
struct BadAsset {
    const char* label;
    std::function<Bytes()> make;
    const char* asset;
    const char* expected;
};

// Add and Build check names, types and descriptions but let a payload that does not decode
// through, as the rows built here need: the bundle opens and the failure comes at the asset's
// load.
Bytes OneAsset(const std::string& name, const std::string& type, Bytes payload,
               std::vector<SubAssetDescription> subs = {}) {
    BundleWriter writer;
    auto added = writer.Add({name, type, std::move(payload), std::move(subs)});
    // ASSERT macros return void and cannot be used in a function that returns a value. The
    // exception makes GoogleTest fail the test with the writer's reason.
    if (!added) throw std::runtime_error(added.ErrorText());
    return writer.Build().Value();
}

Bytes HugePng() {
    Bytes png = MakePng(4, 4, [](int, int) { return Color32{}; });
    // A PNG starts with an 8-byte signature, then the length and type of its header chunk, 4 bytes
    // each, so the width sits at 8 + 4 + 4 = 16. The height stays 4.
    PutU32(png, 16, 100000);
    // The header chunk begins at offset 8. Its checksum covers the width, so it is recomputed to
    // let the decoder reach the size check and not stop at a CRC error.
    FixPngChunkCrc(png, 8);
    return png;
}

TEST(BundleHardening, PayloadsThatDoNotDecodeFailOnlyTheirOwnLoad) {
    EngineContext context; // the assets the case leaves kept go with it
    // The lambdas in the table capture this and the sprite below by reference, so both must be
    // declared before the table and live until the loop ends. The cast wraps: x = 31 gives 279,
    // stored as 23.
    auto tile = [](int x, int y) { return Color32{uint8_t(x * 9), uint8_t(y * 7), 3, 255}; };
    SubAssetDescription outside;
    outside.name = "big";
    outside.type = "sprite";
    outside.shape.rect = Rect{0, 0, 100, 100};
    // The bytes of the AVI row contain zeros, so the string is built with an explicit length of
    // 16; without it, it would end after RIFF and one more byte. The sprite row asks for 100x100
    // pixels from a 4x4 texture.
    const BadAsset cases[] = {
        {"text posing as a texture", [] { return OneAsset("a.png", "texture", ToBytes("just words")); }, "a.png",
         "not a PNG or JPEG"},
        {"inflating past its records", RealBomb, "bomb.txt", "more bytes than its directory record says"},
        {"corrupt stored data", CorruptStoredPayload, "a.png", "CRC"},
        {"png of 100000 pixels a side", [] { return OneAsset("a.png", "texture", HugePng()); }, "a.png",
         "larger than the limit"},
        {"truncated png",
         [&] {
             Bytes p = MakePng(32, 32, tile);
             // Half the file still begins with the PNG signature, so it is taken for a PNG and
             // must fail as a bad one, not as an unknown format. The JPEG row works the same way.
             p.resize(p.size() / 2);
             return OneAsset("a.png", "texture", p);
         },
         "a.png", "bad PNG"},
        {"truncated jpeg",
         [&] {
             Bytes j = MakeJpeg(32, 32, tile);
             j.resize(j.size() / 2);
             return OneAsset("a.jpg", "texture", j);
         },
         "a.jpg", "bad JPEG"},
        {"sprite outside its texture", [&] { return OneAsset("a.png", "texture", MakePng(4, 4, tile), {outside}); },
         "a.png", "is not inside the 4x4 texture"},
        {"noise posing as a sound", [] { return OneAsset("a.wav", "audio", Bytes(3000, 0x42)); }, "a.wav",
         "not a sound"},
        {"avi posing as a video",
         [] { return OneAsset("a.mp4", "video", ToBytes(std::string("RIFF\x10\0\0\0AVI LIST", 16))); }, "a.mp4",
         "only MP4 and MOV"},
        {"noise posing as a font", [] { return OneAsset("a.ttf", "font", Bytes(3000, 0x42)); }, "a.ttf", "not a font"},
        {"material without a shader", [] { return OneAsset("a.mat", "material", ToBytes(R"({"floats": {}})")); },
         "a.mat", "'shader' must be a string"},
        {"manifest naming itself",
         [] { return OneAsset("m", "manifest", ToBytes(R"({"bundles": [{"name": "a", "dependencies": ["a"]}]})")); },
         "m", "depends on itself"},
    };
    for (const auto& bad : cases) {
        auto bundle = AssetBundle::LoadFromMemory(bad.make(), bad.label);
        // The bundle itself must open although its asset is broken. The assertion also guards the
        // calls through the pointer below.
        ASSERT_NE(bundle, nullptr) << bad.label;
        // The capture starts after the bundle has opened, so the matching lines must come from
        // loading the asset.
        LogCapture log;
        EXPECT_EQ(bundle->LoadAsset(bad.asset, {}), nullptr) << bad.label;
        EXPECT_TRUE(log.Contains(std::string("AssetBundle '") + bad.label + "': asset '" + bad.asset + "'"))
            << bad.label;
        EXPECT_TRUE(log.Contains(bad.expected))
            << bad.label << ": " << (log.Lines().empty() ? "" : log.Lines().back().message);
        // The second way to load is tried after the first has failed, so a failed load must not
        // leave a partial result for it to return.
        EXPECT_TRUE(bundle->LoadAssetWithSubAssets(bad.asset).empty()) << bad.label;
    }
}

} // namespace
} // namespace skiff::engine
