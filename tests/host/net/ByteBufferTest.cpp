// The byte buffer's encodings (they reach the game server), its misuse errors, and the byte-order helpers.
#include "host/net/ByteBuffer.h"
#include "host/net/Converter.h"
#include "host/net/HostHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

namespace skiff::host {
namespace {

using Bytes = std::vector<uint8_t>;

// The same bytes serve as the expected output of the write and as the input of the read. Both
// directions are thus checked against fixed data, and a mistake made alike in both cannot cancel
// itself out.
struct EncodingCase {
    const char* name;
    std::function<void(ByteBuffer&)> write;
    Bytes bytes;
    std::function<std::string(ByteBuffer&)> readBack; // the value read from a buffer over `bytes`, as text
    std::string value;
};

TEST(ByteBufferTest, WritesAndReadsEveryFieldInItsFixedEncoding) {
    // Integers go out with the low byte first, so 0x1234 becomes 34 12 and -2 becomes FE FF FF FF.
    // Floating-point values go out with the high byte first: 1.0f has the bits 0x3F800000 and is
    // written 3F 80 00 00. A string is led by a 16-bit little-endian count of its bytes, so a zero
    // byte inside it is ordinary content.
    const EncodingCase cases[] = {
        {"byte",
         [](ByteBuffer& b) { b.WriteByte(0xAB); },
         {0xAB},
         [](ByteBuffer& b) { return std::to_string(b.ReadByte()); },
         "171"},
        {"short little-endian",
         [](ByteBuffer& b) { b.WriteShort(0x1234); },
         {0x34, 0x12},
         [](ByteBuffer& b) { return std::to_string(b.ReadShort()); },
         "4660"},
        {"int little-endian",
         [](ByteBuffer& b) { b.WriteInt(-2); },
         {0xFE, 0xFF, 0xFF, 0xFF},
         [](ByteBuffer& b) { return std::to_string(b.ReadInt()); },
         "-2"},
        {"long little-endian",
         [](ByteBuffer& b) { b.WriteLong(0x0102030405060708); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         [](ByteBuffer& b) { return std::to_string(b.ReadLong()); },
         std::to_string(0x0102030405060708)},
        {"float big-endian",
         [](ByteBuffer& b) { b.WriteFloat(1.0f); },
         {0x3F, 0x80, 0x00, 0x00},
         [](ByteBuffer& b) { return std::to_string(b.ReadFloat()); },
         std::to_string(1.0f)},
        {"double big-endian",
         [](ByteBuffer& b) { b.WriteDouble(-2.5); },
         {0xC0, 0x04, 0, 0, 0, 0, 0, 0},
         [](ByteBuffer& b) { return std::to_string(b.ReadDouble()); },
         std::to_string(-2.5)},
        {"string: count then UTF-8",
         [](ByteBuffer& b) { b.WriteString("ab"); },
         {0x02, 0x00, 0x61, 0x62},
         [](ByteBuffer& b) { return b.ReadString(); },
         "ab"},
        {"string with a zero byte",
         [](ByteBuffer& b) { b.WriteString(std::string("a\0b", 3)); },
         {0x03, 0x00, 0x61, 0x00, 0x62},
         [](ByteBuffer& b) { return b.ReadString(); },
         std::string("a\0b", 3)},
        {"empty string",
         [](ByteBuffer& b) { b.WriteString(""); },
         {0x00, 0x00},
         [](ByteBuffer& b) { return b.ReadString(); },
         ""},
        {"bytes without a count",
         [](ByteBuffer& b) {
             // No length is written, so a reader cannot tell where the block ends and takes
             // everything that is left.
             b.WriteBytes(Bytes{1, 0, 2});
         },
         {1, 0, 2},
         [](ByteBuffer& b) { return std::to_string(b.ReadBytes().size()); },
         "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default constructor gives a buffer for writing, the one taking bytes a buffer for
        // reading; neither allows the other use.
        ByteBuffer writer;
        c.write(writer);
        EXPECT_EQ(writer.ToBytes(), c.bytes);
        ByteBuffer reader(c.bytes);
        EXPECT_EQ(c.readBack(reader), c.value);
        // Reading too few or too many bytes would shift every field that follows in a message.
        EXPECT_EQ(reader.Position(), c.bytes.size()) << "a read consumes exactly its field";
    }
}

TEST(ByteBufferTest, ReadBytesAfterReadShortReturnsTheRestAndToBytesTheWhole) {
    ByteBuffer reader(Bytes{0x01, 0x00, 0xAA, 0xBB, 0xCC});
    // The bytes 01 00 are the short 1 and move the position to 2, so the next read returns the
    // remaining three bytes.
    EXPECT_EQ(reader.ReadShort(), 1);
    EXPECT_EQ(reader.ReadBytes(), (Bytes{0xAA, 0xBB, 0xCC}));
    // Reading the rest at the very end gives an empty result and not an error, unlike the reads of
    // fixed size.
    EXPECT_EQ(reader.ReadBuffer(), Bytes{}) << "nothing is left after the end";
    EXPECT_EQ(reader.ToBytes(), (Bytes{0x01, 0x00, 0xAA, 0xBB, 0xCC})) << "independent of the position";
}

TEST(ByteBufferTest, MisuseRaisesAClearError) {
    // The message need only be part of the error's text, so additional words around it do not
    // break a case.
    struct MisuseCase {
        const char* name;
        std::function<void()> call;
        const char* message;
    };
    // Builds a new closed buffer on each call, so the two cases that use it do not influence each
    // other.
    auto closed = [] {
        auto buffer = std::make_shared<ByteBuffer>();
        buffer->WriteInt(1);
        buffer->Close();
        return buffer;
    };
    // The messages name the called method, and for short data also the bytes needed, the position
    // and the bytes left. The oversized text has 65,536 bytes, one more than a 16-bit count can
    // express.
    const MisuseCase cases[] = {
        {"read on a write buffer", [] { ByteBuffer().ReadInt(); }, "ByteBuffer.ReadInt: this is a write buffer"},
        {"write on a read buffer", [] { ByteBuffer(Bytes{1}).WriteByte(1); },
         "ByteBuffer.WriteByte: this is a read buffer"},
        {"read past the end",
         [] {
             // An int needs four bytes and only two exist, so the read fails at position 0.
             ByteBuffer(Bytes{1, 2}).ReadInt();
         },
         "ByteBuffer.ReadInt: 4 bytes needed at position 0, 2 left"},
        {"string longer than what is left",
         [] {
             // The count 5 is read first, which is why the error names position 2 and the single
             // byte left behind it.
             ByteBuffer(Bytes{5, 0, 'a'}).ReadString();
         },
         "ByteBuffer.ReadString: 5 bytes needed at position 2, 1 left"},
        {"text over 65535 bytes", [] { ByteBuffer().WriteString(std::string(65536, 'x')); },
         "ByteBuffer.WriteString: a text of 65536 bytes does not fit its 16-bit length"},
        {"write after Close", [&] { closed()->WriteInt(2); }, "ByteBuffer.WriteInt: the buffer is closed"},
        {"ToBytes after Close", [&] { (void)closed()->ToBytes(); }, "ByteBuffer.ToBytes: the buffer is closed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only if the call did not throw. It records the failure without throwing, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const std::exception& error) {
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message));
        }
    }
}

// The count 9 promises more than the two bytes that follow. Although the count itself was
// readable, the failed read must put the position back in front of it, and the ReadShort below
// then finds the 9 again.
TEST(ByteBufferTest, AFailedStringReadLeavesThePositionForAnotherTry) {
    ByteBuffer reader(Bytes{9, 0, 'a', 'b'});
    EXPECT_THROW(reader.ReadString(), std::logic_error);
    EXPECT_EQ(reader.Position(), 0u);
    EXPECT_EQ(reader.ReadShort(), 9);
}

TEST(ConverterTest, BigEndianReversesOnThisLittleEndianHostAndSwapAlwaysReverses) {
    // Stops the build on a big-endian host, where GetBigEndian would leave values unchanged and
    // the numbers below would be wrong.
    static_assert(std::endian::native == std::endian::little, "the expectations below are for a little-endian host");
    EXPECT_EQ(Converter::GetBigEndian(uint16_t{0x1234}), 0x3412);
    EXPECT_EQ(Converter::GetBigEndian(int32_t{0x01020304}), 0x04030201);
    // The host order is already little-endian, so this conversion returns its input.
    EXPECT_EQ(Converter::GetLittleEndian(uint32_t{0x01020304}), 0x01020304u);
    EXPECT_EQ(Converter::swapByteOrder(int64_t{0x0102030405060708}), 0x0807060504030201);
    // Reversing the bytes twice restores the value, so the same function converts to and from
    // big-endian, for a double as well.
    EXPECT_EQ(Converter::GetBigEndian(Converter::GetBigEndian(2.5)), 2.5);
}

// GetIPAddress marks a host by appending "&&ipv4". ConvertIPAddress is given the plain name, and
// the host it returns carries no tag, with the family kept in its own field.
TEST(HostHelperTest, TagsIPv4AndReadsTheTagBack) {
    EXPECT_EQ(HostHelper::GetIPAddress("game.example"), "game.example&&ipv4");
    Address address = HostHelper::ConvertIPAddress("game.example");
    EXPECT_EQ(address.host, "game.example");
    EXPECT_EQ(address.family, AddressFamily::InterNetwork);
}

} // namespace
} // namespace skiff::host
