// Reading length and picture size out of MP4/MOV boxes, and refusing files that are not such movies.
#include "support/AssetFixtures.h"

#include "engine/assets/VideoClip.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

using namespace skiff::engine::testing;

TEST(MovieHeader, ReadsTheMovieLengthAndTheVideoTracksSize) {
    auto header = ReadMovieHeader(MakeMp4(1000, 12345, 1280, 720));
    ASSERT_TRUE(header.Ok()) << header.ErrorText();
    EXPECT_DOUBLE_EQ(header->lengthSeconds, 12.345);
    EXPECT_EQ(header->width, 1280);
    EXPECT_EQ(header->height, 720);

    // A QuickTime file may open with a 'wide' box and end with an mdat that runs to the end (size 0).
    Bytes mov = {0, 0, 0, 8, 'w', 'i', 'd', 'e'};
    Bytes mp4 = MakeMp4(30, 60, 320, 240);
    mov.insert(mov.end(), mp4.begin(), mp4.end());
    PutU32(mov, mov.size() - 72, 0);
    auto quicktime = ReadMovieHeader(mov);
    ASSERT_TRUE(quicktime.Ok()) << quicktime.ErrorText();
    EXPECT_DOUBLE_EQ(quicktime->lengthSeconds, 2.0);
    EXPECT_EQ(quicktime->width, 320);
}

TEST(MovieHeader, RefusesWhatIsNotAReadableMovie) {
    auto withMoovSize = [](uint32_t size) {
        Bytes mp4 = MakeMp4(1000, 1000, 16, 16);
        PutU32(mp4, 24, size); // the moov box follows the 24-byte ftyp
        return mp4;
    };
    struct Case {
        const char* label;
        Bytes bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"nothing", {}, "too short"},
        {"avi", ToBytes(std::string("RIFF\x10\0\0\0AVI LIST", 16)), "only MP4 and MOV"},
        {"moov past the end", withMoovSize(0x7FFFFFF0), "declares"},
        {"moov smaller than its header", withMoovSize(4), "declares"},
        {"cut in the middle",
         [] {
             Bytes m = MakeMp4(1000, 1000, 16, 16);
             m.resize(100);
             return m;
         }(),
         "declares"},
        {"no movie box",
         ToBytes(std::string("\0\0\0\x10"
                             "ftypisom\0\0\0\0",
                             16)),
         "no movie box"},
        {"zero time scale", MakeMp4(0, 1000, 16, 16), "time scale is 0"},
        {"sound only", MakeMp4(1000, 1000, 0, 0), "no video track"},
    };
    for (const auto& c : cases) {
        auto header = ReadMovieHeader(c.bytes);
        ASSERT_FALSE(header.Ok()) << c.label;
        EXPECT_NE(header.ErrorText().find(c.expected), std::string::npos) << c.label << ": " << header.ErrorText();
    }
}

} // namespace
} // namespace skiff::engine
