// Frame reassembly from reads of any size, and frame building.
#include "host/net/MessageFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::host {
namespace {

using Bytes = std::vector<uint8_t>;

// Reads the string by its size, so a payload may be empty or hold zero bytes. Frame("ab") is 00 02
// 'a' 'b': a two-byte length, high byte first, that does not count itself.
Bytes Frame(const std::string& payload) {
    return BuildFrame({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// reads and afterEachRead go together by index, so a row needs one expectation for each read.
// Joining cannot tell one empty payload from none, as both give an empty string; bufferedAtEnd and
// the later reads settle which it was.
struct ReassemblyCase {
    const char* name;
    std::vector<Bytes> reads;
    // The payloads complete after each read, joined by "|".
    std::vector<std::string> afterEachRead;
    // Counts prefix bytes too: 00 05 'x' left over is 3.
    size_t bufferedAtEnd;
};

TEST(FramingTest, CutsEveryCompleteFrameAndKeepsTheRest) {
    Bytes hello = Frame("hello");
    Bytes empty = Frame("");
    // An empty frame that ends a read is held until more bytes come. In the last row the third
    // read completes "ab" and leaves 00 00; the fourth releases that empty frame and then "z", so
    // its text is "|z".
    const ReassemblyCase cases[] = {
        {"two frames in one read", {Join({Frame("ab"), Frame("cde")})}, {"ab|cde"}, 0},
        {"one frame over three reads",
         {{hello.begin(), hello.begin() + 1}, {hello.begin() + 1, hello.begin() + 4}, {hello.begin() + 4, hello.end()}},
         {"", "", "hello"},
         0},
        {"a read ending right after the prefix",
         {{hello.begin(), hello.begin() + 2}, {hello.begin() + 2, hello.end()}},
         {"", "hello"},
         0},
        {"a zero-length frame at the end stays buffered", {empty}, {""}, 2},
        {"a zero-length frame followed by another", {empty, Frame("x")}, {"", "|x"}, 0},
        {"a frame and the start of the next", {Join({Frame("ab"), {0x00, 0x05, 'x'}})}, {"ab"}, 3},
        {"a frame completed by a read that holds more frames",
         {{hello.begin(), hello.begin() + 3}, Join({{hello.begin() + 3, hello.end()}, Frame("ab"), {0x00}})},
         {"", "hello|ab"},
         1},
        {"a prefix split after its first byte",
         {{0x00}, {0x02, 'a'}, {'b', 0x00, 0x00}, {0x00, 0x01, 'z'}},
         {"", "", "ab", "|z"},
         0},
    };
    // Frame by frame, and in runs (all complete frames of a read at once, cut straight from the read).
    for (bool inRuns : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (inRuns ? ", in runs" : ""));
            // A new assembler for each row and mode, so bytes left by one row cannot start the
            // next.
            FrameAssembler assembler;
            for (size_t i = 0; i < c.reads.size(); ++i) {
                std::vector<std::string> got;
                if (inRuns) {
                    Bytes run{'<'}; // appended to, never replaced
                    size_t count = assembler.ReceiveRun(c.reads[i], run);
                    ASSERT_EQ(run[0], '<');
                    size_t at = 1;
                    for (size_t frame = 0; frame < count; ++frame) {
                        // Both length checks come before the bytes they cover are read. They also
                        // keep at from passing run.size(), so the unsigned subtractions cannot
                        // wrap.
                        ASSERT_GE(run.size() - at, 2u);
                        size_t length = (size_t{run[at]} << 8) | run[at + 1];
                        ASSERT_GE(run.size() - at - 2, length);
                        got.emplace_back(run.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                         run.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
                        at += 2 + length;
                    }
                    EXPECT_EQ(at, run.size()) << "a run holds its frames and nothing else";
                } else {
                    assembler.Receive(c.reads[i], [&](std::span<const uint8_t> payload) {
                        got.emplace_back(payload.begin(), payload.end());
                    });
                }
                std::string joined;
                // The separator precedes every payload but the first, so an empty payload followed
                // by "x" shows as "|x".
                for (size_t k = 0; k < got.size(); ++k) joined += (k > 0 ? "|" : "") + got[k];
                EXPECT_EQ(joined, c.afterEachRead[i]) << "after read " << i + 1;
            }
            EXPECT_EQ(assembler.Buffered(), c.bufferedAtEnd);
        }
    }
}

TEST(FramingTest, TheLongestPayloadGoesOutAsFFFFAndComesBackWhole) {
    Bytes payload(65535, 0x5A);
    Bytes frame = BuildFrame(payload);
    ASSERT_EQ(frame.size(), 65537u);
    EXPECT_EQ(frame[0], 0xFF);
    EXPECT_EQ(frame[1], 0xFF);
    FrameAssembler assembler;
    size_t received = 0;
    // 65537 bytes are eight reads of 8192 and a ninth of one byte, so the frame can complete only
    // on the last read.
    for (size_t at = 0; at < frame.size(); at += 8192) {
        std::span<const uint8_t> read(frame.data() + at, std::min<size_t>(8192, frame.size() - at));
        assembler.Receive(read, [&](std::span<const uint8_t> got) { received = got.size(); });
    }
    EXPECT_EQ(received, 65535u);
    EXPECT_EQ(assembler.Buffered(), 0u);
}

TEST(FramingTest, APayloadOver65535BytesIsRefusedAndNothingIsWritten) {
    Bytes out{1, 2};
    // 65536 is one more than two length bytes can hold. The refusal has to come before the first
    // write to out, or a caller collecting several frames would keep part of a broken one.
    EXPECT_THROW(AppendFrame(out, Bytes(65536)), std::length_error);
    EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST(FramingTest, AHandlerThatThrowsLeavesEarlierFramesConsumed) {
    FrameAssembler assembler;
    int calls = 0;
    // Each frame takes 3 bytes. "b" counts as consumed although its handler threw, so a later
    // Receive would go on with "c".
    EXPECT_THROW(assembler.Receive(Join({Frame("a"), Frame("b"), Frame("c")}),
                                   [&](std::span<const uint8_t>) {
                                       if (++calls == 2) throw std::runtime_error("bad frame");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(assembler.Buffered(), 3u) << "only the frame after the failing one is left";
}

} // namespace
} // namespace skiff::host
