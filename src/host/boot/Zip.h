#pragma once
// The host's archive utility: unpacks a zip archive held in memory below a folder, reporting progress
// after each entry.

#include "engine/base/Result.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class Zip {
public:
    // The most an archive may unpack to, summed over its entries' declared sizes; a larger one (a
    // decompression bomb) fails before it fills the disk.
    static constexpr uint64_t MAX_UNPACKED_BYTES = 4ull << 30;

    // Unpacks every file entry of the archive below `unZipDirecotyPath`, in archive order, creating the
    // folders it needs; backslashes in names count as folder separators. Each file is written through
    // "<file>.part" in pieces of at most `buffSize` bytes and replaces an existing file only when
    // complete. Folder entries write nothing. An entry whose compressed size is 0 ends the unpacking early
    // without an error. After each entry that did not end it, `action` gets the fraction of the archive's
    // bytes consumed so far.
    // Names that could leave the folder (absolute, "..", empty segments) are refused with a warning and
    // skipped. Fails on a damaged archive, an entry whose data does not match its declared size, an archive
    // over MAX_UNPACKED_BYTES, or a file that cannot be written; the entries before it stay written.
    // `stopRequested`, when set, is asked before each piece: once it says yes the unpacking ends with the
    // error STOPPED, the file being written is dropped (no .part stays) and the entries before it stay.
    [[nodiscard]] static engine::Result<void> UnZipDirectory(std::vector<uint8_t> fileStream,
                                                             const std::string& unZipDirecotyPath,
                                                             const std::function<void(float)>& action, int32_t buffSize,
                                                             const std::function<bool()>& stopRequested = {});
    static constexpr std::string_view STOPPED = "zip: unpacking stopped";
};

} // namespace skiff::host
