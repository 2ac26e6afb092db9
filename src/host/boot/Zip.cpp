// Unpacking zip archives below a folder.
#include "host/boot/Zip.h"

#include "engine/io/ZipReader.h"
#include "host/boot/PartFile.h"

#include <algorithm>
#include <filesystem>

namespace skiff::host {

namespace {

// A local file header is 30 bytes before the entry's name; the consumed fraction counts it with the name
// and the compressed data, which is where a sequential reader of the archive would stand.
constexpr uint64_t LOCAL_HEADER_BYTES = 30;

} // namespace

engine::Result<void> Zip::UnZipDirectory(std::vector<uint8_t> fileStream, const std::string& unZipDirecotyPath,
                                         const std::function<void(float)>& action, int32_t buffSize,
                                         const std::function<bool()>& stopRequested) {
    const double length = static_cast<double>(fileStream.size());
    auto reader = SKIFF_TRY(engine::ZipReader::Open(std::move(fileStream), engine::ZipNames::BackslashIsSeparator));

    uint64_t declared = 0;
    for (const auto& entry : reader.Entries()) {
        declared += entry.size;
        if (entry.size > MAX_UNPACKED_BYTES || declared > MAX_UNPACKED_BYTES) {
            return engine::MakeError("zip: the archive unpacks to more than " + std::to_string(MAX_UNPACKED_BYTES) +
                                     " bytes");
        }
    }

    const std::filesystem::path folder(unZipDirecotyPath);
    const size_t pieceSize = static_cast<size_t>(std::max<int32_t>(buffSize, 1));
    uint64_t consumed = 0;
    for (const auto& entry : reader.Entries()) {
        if (stopRequested && stopRequested()) return engine::MakeError(std::string(STOPPED));
        if (!entry.isFolder) {
            if (entry.compressedSize == 0) break;
            auto file = SKIFF_TRY(PartFile::Create(folder / entry.name));
            SKIFF_TRY(
                reader.ReadInPieces(entry, pieceSize, [&](std::span<const uint8_t> piece) -> engine::Result<void> {
                    if (stopRequested && stopRequested()) return engine::MakeError(std::string(STOPPED));
                    return file.Write(piece);
                }));
            SKIFF_TRY(file.Commit());
        }
        consumed += LOCAL_HEADER_BYTES + entry.name.size() + entry.compressedSize;
        if (action) action(static_cast<float>(std::min(1.0, static_cast<double>(consumed) / length)));
    }
    return {};
}

} // namespace skiff::host
