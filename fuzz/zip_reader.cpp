// Fuzz target: any bytes opened as a zip archive; every listed entry is read under a small cap.
#include "engine/io/Log.h"
#include "engine/io/ZipReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        skiff::engine::Log::SetStandardErrorEnabled(false);
        return true;
    }();
    (void)quiet;
    auto reader = skiff::engine::ZipReader::Open(std::vector<uint8_t>(data, data + size));
    if (!reader.Ok()) return 0;
    for (const auto& entry : reader->Entries()) {
        if (entry.isFolder) continue;
        auto bytes = reader->Read(entry, 1 << 20);
        if (bytes.Ok() && bytes->size() != entry.size) __builtin_trap();
    }
    return 0;
}
