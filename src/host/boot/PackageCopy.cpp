// One package file copied into the cache through a .part file, stoppable between pieces.
#include "host/boot/PackageCopy.h"

#include "host/boot/PartFile.h"

#include <string>

namespace skiff::host {

engine::Result<void> CopyPackageFile(const engine::StreamingAssets& package, std::string_view relativePath,
                                     const std::filesystem::path& target, size_t pieceSize,
                                     const std::function<bool()>& stopRequested) {
    if (stopRequested && stopRequested()) return engine::MakeError(std::string(PACKAGE_COPY_STOPPED));
    auto file = SKIFF_TRY(PartFile::Create(target));
    SKIFF_TRY(
        package.ReadInPieces(relativePath, pieceSize, [&](std::span<const uint8_t> piece) -> engine::Result<void> {
            if (stopRequested && stopRequested()) return engine::MakeError(std::string(PACKAGE_COPY_STOPPED));
            return file.Write(piece);
        }));
    // The part file goes with `file` when anything above failed.
    return file.Commit();
}

} // namespace skiff::host
