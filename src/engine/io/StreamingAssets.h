#pragma once
// Reader of the package's streaming assets: the application's read-only files (settings, the packed
// resource snapshot). Paths are relative to the package folder and never leave it.

#include "engine/base/Result.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

struct StreamingAssetEntry {
    std::string name; // the entry's own name, no folder part
    bool isFolder = false;

    bool operator==(const StreamingAssetEntry&) const = default;
};

class StreamingAssets {
public:
    // Reads the package folder configured in Paths::StreamingAssetsPath() at the time of each call.
    StreamingAssets();
    // Reads the given folder instead (tools, tests).
    explicit StreamingAssets(std::string root);

    // The direct entries of a folder (files and folders), sorted by name. An empty path is the package
    // folder itself. Fails when the path is unsafe (absolute, "..", see IsSafeRelativePath) or is not a
    // readable folder.
    [[nodiscard]] Result<std::vector<StreamingAssetEntry>> List(std::string_view relativeFolder) const;

    // The whole content of a file. Fails when the path is unsafe, missing, not a regular file or unreadable.
    [[nodiscard]] Result<std::vector<uint8_t>> Read(std::string_view relativePath) const;
    // The content of a file handed to `sink` in order, in pieces of at most `pieceSize` bytes, so that a
    // large file needs no memory of its size and a copy can stop between two pieces. A sink error stops
    // the reading and is returned; the other failures are Read's.
    using PieceSink = std::function<Result<void>(std::span<const uint8_t> piece)>;
    [[nodiscard]] Result<void> ReadInPieces(std::string_view relativePath, size_t pieceSize,
                                            const PieceSink& sink) const;

    // True when the path is safe and names an existing regular file.
    bool Exists(std::string_view relativePath) const;
    // True when the path is safe and nothing at all stands under it (no file, no folder, no link).
    bool IsMissing(std::string_view relativePath) const;

    std::string Root() const;

private:
    std::string mRoot; // empty: follow Paths::StreamingAssetsPath()
};

} // namespace skiff::engine
