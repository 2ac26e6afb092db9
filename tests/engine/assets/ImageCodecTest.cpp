// PNG and JPEG decoding against files written by libpng and libjpeg themselves, and the refusal of
// hostile or broken pictures.
#include "support/AssetFixtures.h"

#include "engine/assets/ImageCodec.h"
#include "engine/assets/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

// Builds small pictures in memory, passes them to the decoders and compares pixels, sizes or error
// text with what went in. The pattern counts rows from the top while decoded pixels start with the
// bottom row, so the comparisons flip y. The lossless format is compared exactly and JPEG within a
// tolerance. For refusals, further helpers patch or shorten valid files, and one table runs each
// of them through the decoder that picks the format itself.
Color32 Pattern(int x, int yFromTop) {
    return Color32{static_cast<uint8_t>(x * 80), static_cast<uint8_t>(yFromTop * 200), 7,
                   static_cast<uint8_t>(255 - x)};
}

TEST(ImageCodec, PngDecodesEveryPixelWithTheBottomRowFirst) {
    auto decoded = DecodePng(MakePng(3, 2, Pattern));
    ASSERT_TRUE(decoded.Ok()) << decoded.ErrorText();
    ASSERT_EQ(decoded->width, 3);
    ASSERT_EQ(decoded->height, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            // Row 0 of the decoded pixels is the bottom one, so it is compared with pattern row 1.
            // Index 0, for example, must be Pattern(0, 1), whose green is 200; an unflipped
            // decoder would give 0 there.
            EXPECT_EQ(decoded->pixels[static_cast<size_t>(y * 3 + x)], Pattern(x, 1 - y)) << x << "," << y;
        }
    }
}

TEST(ImageCodec, JpegDecodesColoursCloseToTheOriginalWithTheBottomRowFirst) {
    auto redOverBlue = [](int, int yFromTop) {
        return yFromTop < 8 ? Color32{250, 10, 10, 255} : Color32{10, 10, 250, 255};
    };
    auto decoded = DecodeJpeg(MakeJpeg(16, 16, redOverBlue));
    ASSERT_TRUE(decoded.Ok()) << decoded.ErrorText();
    ASSERT_EQ(decoded->width, 16);
    ASSERT_EQ(decoded->height, 16);
    // Index 2 * 16 + 3 is in the third row from the bottom, which is row 13 from the top and
    // therefore blue. Both sampled rows stay clear of the colour edge between rows 7 and 8, where
    // lossy compression may blend the two.
    Color32 bottom = decoded->pixels[static_cast<size_t>(2 * 16 + 3)];
    Color32 top = decoded->pixels[static_cast<size_t>(13 * 16 + 3)];
    EXPECT_NEAR(bottom.b, 250, 12);
    EXPECT_NEAR(bottom.r, 10, 12);
    EXPECT_NEAR(top.r, 250, 12);
    EXPECT_NEAR(top.b, 10, 12);
    // JPEG carries no alpha, so the decoder has to fill in full opacity; this value is exact,
    // unlike the colours.
    EXPECT_EQ(top.a, 255);
}

TEST(ImageCodec, EncodedPngDecodesToTheSamePixels) {
    // The sides differ so that swapped width and height show up, and alpha varies with x so that a
    // lost alpha channel does too.
    Texture texture(5, 4);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x)
            texture.SetPixel32(x, y, Color32{uint8_t(x * 50), uint8_t(y * 60), uint8_t(x ^ y), uint8_t(100 + x)});
    }
    auto png = texture.EncodeToPNG();
    ASSERT_TRUE(png.Ok()) << png.ErrorText();
    auto copy = Texture::Decode(*png);
    ASSERT_TRUE(copy.Ok()) << copy.ErrorText();
    EXPECT_EQ((*copy)->GetPixels32(), texture.GetPixels32());
}

// One refusal case. The picture is built by a function when its turn comes, and expected is only a
// fragment that the error text must contain.
struct BadImage {
    const char* label;
    std::function<Bytes()> make;
    const char* expected;
    ImageLimits limits = {};
};

// Overwrites the size in a valid 4x4 PNG. The signature takes 8 bytes and the length and type of
// the first chunk 8 more, so width sits at offset 16 and height at 20, both big-endian.
Bytes PngWithSize(uint32_t width, uint32_t height) {
    Bytes png = MakePng(4, 4, Pattern);
    PutU32(png, 16, width);
    PutU32(png, 20, height);
    // Without a fresh checksum the decoder could refuse the header as corrupt, and the size limits
    // would not be what is tested.
    FixPngChunkCrc(png, 8);
    return png;
}

// Finds the baseline frame header (FF C0) and overwrites its size. After the marker come two
// length bytes and one precision byte, then height before width, high byte first: 60000 is stored
// as EA 60.
Bytes JpegWithSize(uint16_t width, uint16_t height) {
    Bytes jpeg = MakeJpeg(8, 8, Pattern);
    for (size_t i = 0; i + 9 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = uint8_t(height >> 8), jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8), jpeg[i + 8] = uint8_t(width);
            return jpeg;
        }
    }
    throw std::runtime_error("no baseline frame header in the test JPEG");
}

Bytes Truncated(Bytes bytes) {
    bytes.resize(bytes.size() * 2 / 3);
    return bytes;
}

TEST(ImageCodec, RefusesBrokenAndHostilePictures) {
    auto gradient = [](int x, int y) { return Color32{uint8_t(x * 3), uint8_t(y * 5), uint8_t(x * y), 255}; };
    const BadImage cases[] = {
        {"no bytes", [] { return Bytes{}; }, "not a PNG or JPEG"},
        {"text", [] { return ToBytes("hello, this is not a picture"); }, "not a PNG or JPEG"},
        {"png signature only",
         [] {
             Bytes png = MakePng(2, 2, Pattern);
             png.resize(8);
             return png;
         },
         "bad PNG"},
        {"truncated png", [&] { return Truncated(MakePng(64, 64, gradient)); }, "bad PNG"},
        {"png header with a bad checksum",
         [] {
             Bytes png = MakePng(4, 4, Pattern);
             // Byte 17 belongs to the width, which changes from 4 to 0x00400004. The checksum is
             // left as it was, and the expected text shows that this is reported as a bad PNG and
             // not as an oversized one.
             png[17] ^= 0x40;
             return png;
         },
         "bad PNG"},
        {"png wider than any texture", [] { return PngWithSize(100000, 4); }, "larger than the limit"},
        {"png too big to decode", [] { return PngWithSize(16000, 16000); }, "bytes decoded"},
        {"png past a caller's limit", [] { return MakePng(64, 64, Pattern); }, "larger than the limit",
         ImageLimits{32, 1 << 20}},
        {"truncated jpeg", [&] { return Truncated(MakeJpeg(64, 64, gradient)); }, "bad JPEG"},
        {"jpeg claiming 60000x60000", [] { return JpegWithSize(60000, 60000); }, "larger than the limit"},
        {"jpeg with its data cut off",
         [] {
             Bytes j = MakeJpeg(8, 8, Pattern);
             j.resize(j.size() - 40);
             return j;
         },
         "bad JPEG"},
    };
    for (const auto& bad : cases) {
        // The limits come from the case or from the defaults. A 16000x16000 picture is refused for
        // its decoded bytes, 1,024,000,000 at four per pixel, while the 64x64 one fails on the
        // caller's side limit of 32.
        auto decoded = DecodeImage(bad.make(), bad.limits);
        ASSERT_FALSE(decoded.Ok()) << bad.label;
        EXPECT_NE(decoded.ErrorText().find(bad.expected), std::string::npos)
            << bad.label << ": " << decoded.ErrorText();
    }
}

} // namespace
} // namespace skiff::engine
