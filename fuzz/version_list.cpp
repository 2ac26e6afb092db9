// Fuzz target: any bytes decoded as a version list. What the list keeps must hold its promises: safe,
// unique names that find their own entries, and the same entries when the list is written out again.
#include "engine/io/Log.h"
#include "engine/io/SafePath.h"
#include "host/boot/VersionFile.h"
#include "host/core/GameConst.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        skiff::engine::Log::SetStandardErrorEnabled(false);
        skiff::host::GameConst::LogState = false;
        return true;
    }();
    (void)quiet;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    skiff::host::VersionList list;
    bool decoded = skiff::host::DecodeVersionFile(text, list).Ok();

    std::string written;
    for (const auto& entry : list) {
        if (!skiff::engine::IsSafeRelativePath(entry.name)) __builtin_trap();
        if (list.Find(entry.name) != &entry) __builtin_trap();
        if (entry.hash.find('|') != std::string_view::npos || entry.hash.find('\n') != std::string_view::npos)
            __builtin_trap();
        written.append(entry.name);
        written += '|';
        written.append(entry.hash);
        if (entry.hasSize) {
            written += '|';
            written += std::to_string(entry.size);
        }
        written += '\n';
    }
    skiff::host::VersionList again;
    if (!skiff::host::DecodeVersionFile(written, again).Ok()) __builtin_trap();
    if (again.Size() != list.Size()) __builtin_trap();
    for (size_t i = 0; i < list.Size(); ++i) {
        const auto& a = list.Entries()[i];
        const auto& b = again.Entries()[i];
        if (a.name != b.name || a.hash != b.hash || a.hasSize != b.hasSize || a.size != b.size) __builtin_trap();
    }
    (void)decoded;
    return 0;
}
