// Frame reassembly from reads of any size, and frame building.
#include "host/net/MessageFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::host {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame(const std::string& payload) {
    return BuildFrame({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
}

Bytes Join(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct ReassemblyCase {
    const char* name;
    std::vector<Bytes> reads;
    // The payloads complete after each read, joined by "|".
    std::vector<std::string> afterEachRead;
    size_t bufferedAtEnd;
};

TEST(FramingTest, CutsEveryCompleteFrameAndKeepsTheRest) {
    Bytes hello = Frame("hello");
    Bytes empty = Frame("");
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FrameAssembler assembler;
        for (size_t i = 0; i < c.reads.size(); ++i) {
            std::string got;
            bool first = true;
            assembler.Receive(c.reads[i], [&](std::span<const uint8_t> payload) {
                if (!first) got += "|";
                got.append(payload.begin(), payload.end());
                first = false;
            });
            EXPECT_EQ(got, c.afterEachRead[i]) << "after read " << i + 1;
        }
        EXPECT_EQ(assembler.Buffered(), c.bufferedAtEnd);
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
    for (size_t at = 0; at < frame.size(); at += 8192) {
        std::span<const uint8_t> read(frame.data() + at, std::min<size_t>(8192, frame.size() - at));
        assembler.Receive(read, [&](std::span<const uint8_t> got) { received = got.size(); });
    }
    EXPECT_EQ(received, 65535u);
    EXPECT_EQ(assembler.Buffered(), 0u);
}

TEST(FramingTest, APayloadOver65535BytesIsRefusedAndNothingIsWritten) {
    Bytes out{1, 2};
    EXPECT_THROW(AppendFrame(out, Bytes(65536)), std::length_error);
    EXPECT_EQ(out, (Bytes{1, 2}));
}

TEST(FramingTest, AHandlerThatThrowsLeavesEarlierFramesConsumed) {
    FrameAssembler assembler;
    int calls = 0;
    EXPECT_THROW(assembler.Receive(Join({Frame("a"), Frame("b"), Frame("c")}),
                                   [&](std::span<const uint8_t>) {
                                       if (++calls == 2) throw std::runtime_error("bad frame");
                                   }),
                 std::runtime_error);
    EXPECT_EQ(assembler.Buffered(), 3u) << "only the frame after the failing one is left";
}

} // namespace
} // namespace skiff::host
