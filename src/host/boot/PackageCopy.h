#pragma once
// Copying one file of the package into the cache piece by piece, so that a large file costs no memory of
// its size and the copy can stop between two pieces when the app closes.

#include "engine/base/Result.h"
#include "engine/io/StreamingAssets.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string_view>

namespace skiff::host {

// The error a copy ends with when it was asked to stop.
inline constexpr std::string_view PACKAGE_COPY_STOPPED = "package copy stopped";

// Copies `relativePath` of the package to `target` through "<target>.part" (see PartFile), in pieces of
// at most `pieceSize` bytes. `stopRequested`, when set, is asked before each piece; once it says yes the
// copy fails with PACKAGE_COPY_STOPPED. On any failure the target is unchanged and no .part file stays.
[[nodiscard]] engine::Result<void> CopyPackageFile(const engine::StreamingAssets& package,
                                                   std::string_view relativePath, const std::filesystem::path& target,
                                                   size_t pieceSize, const std::function<bool()>& stopRequested);

} // namespace skiff::host
