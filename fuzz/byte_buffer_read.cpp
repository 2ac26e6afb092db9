// Fuzz target: reads of any kind, in any order, on a read buffer over any bytes either succeed or raise a
// misuse error; a failed read moves nothing; the position never passes the end; and what a read returns
// writes back to the very bytes it consumed.
#include "host/net/ByteBuffer.h"

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The first byte is a program of reads (two bits each, cycled), the rest the buffer's content.
    const uint8_t program = data[0];
    std::vector<uint8_t> content(data + 1, data + size);
    skiff::host::ByteBuffer reader(content);
    for (int step = 0; step < 64; ++step) {
        int op = (program >> ((step % 4) * 2)) & 3;
        if (step >= 4) op = (op + step) % 8;
        size_t before = reader.Position();
        skiff::host::ByteBuffer writer;
        try {
            switch (op) {
            case 0: writer.WriteByte(reader.ReadByte()); break;
            case 1: writer.WriteShort(reader.ReadShort()); break;
            case 2: writer.WriteInt(reader.ReadInt()); break;
            case 3: writer.WriteLong(reader.ReadLong()); break;
            case 4: writer.WriteString(reader.ReadString()); break;
            case 5: (void)reader.ReadDouble(); break;
            case 6: (void)reader.ReadFloat(); break;
            default: writer.WriteBytes(reader.ReadBytes()); break;
            }
        } catch (const std::logic_error&) {
            if (reader.Position() != before) __builtin_trap();
            continue;
        }
        size_t after = reader.Position();
        if (after > content.size() || after < before) __builtin_trap();
        if (op == 5 || op == 6) continue;
        std::vector<uint8_t> written = writer.ToBytes();
        if (written.size() != after - before) __builtin_trap();
        if (!std::equal(written.begin(), written.end(), content.begin() + static_cast<std::ptrdiff_t>(before)))
            __builtin_trap();
    }
    if (reader.ToBytes() != content) __builtin_trap();
    return 0;
}
