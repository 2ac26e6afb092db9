// Fuzzes struct.unpack with outside formats and bytes: the first input byte gives the format's length,
// the format follows, the rest is the data. What unpacks is packed again with the same format.
#include "FuzzLuaState.h"

namespace {

constexpr const char* PER_INPUT = R"lua(
    local input = ...
    local length = (input:byte(1) or 0) % 24
    local format = input:sub(2, length + 1)
    local data = input:sub(length + 2)
    pcall(struct.size, format)
    local results = { pcall(struct.unpack, format, data) }
    if results[1] then
        pcall(struct.pack, format, unpack(results, 2, #results - 1))
    end
    struct.unpack(format, data, #data + 1)
)lua";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static skiff::luamods::fuzz::FuzzLuaState state("struct = require 'struct'", PER_INPUT);
    state.Run(data, size);
    return 0;
}
