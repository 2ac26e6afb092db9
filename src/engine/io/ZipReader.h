#pragma once
// Read-only access to a zip archive held in memory or in a file: its entries (name, compressed and
// uncompressed size) and each entry's bytes, with a size cap so a decompression bomb is refused.
// Entries whose names could escape a target folder are left out and reported, never handed on.

#include "engine/base/Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace skiff::engine {

struct ZipEntry {
    std::string name; // relative path inside the archive, '/'-separated, no trailing '/'
    uint64_t compressedSize = 0;
    uint64_t size = 0;     // uncompressed size as the archive declares it
    uint64_t index = 0;    // position in the archive
    bool isFolder = false; // the archive stored it as a folder ("name/")
};

// How entry names are read: as stored, or with every backslash taken as a folder separator (archives
// made by tools that write Windows paths).
enum class ZipNames { AsStored, BackslashIsSeparator };

class ZipReader {
public:
    // Opens an archive from its bytes; the reader keeps them. Fails on anything that is not a
    // consistent zip archive.
    [[nodiscard]] static Result<ZipReader> Open(std::vector<uint8_t> bytes, ZipNames names = ZipNames::AsStored);
    [[nodiscard]] static Result<ZipReader> OpenFile(const std::string& path, ZipNames names = ZipNames::AsStored);

    ZipReader(ZipReader&&) noexcept;
    ZipReader& operator=(ZipReader&&) noexcept;
    ~ZipReader();

    // Entries with safe names, in archive order.
    const std::vector<ZipEntry>& Entries() const { return mEntries; }
    // Names that were refused (absolute, "..", backslashes, empty segments...); each was logged once.
    const std::vector<std::string>& RefusedNames() const { return mRefusedNames; }

    // The first entry with that exact name, or null.
    const ZipEntry* Find(std::string_view name) const;

    // The entry's uncompressed bytes. Fails without reading when its declared size exceeds maxBytes,
    // and stops as soon as the data runs past the declared size (an archive that lies about it), so no
    // more than min(declared size, maxBytes) bytes are ever held. Also fails on corrupt data or a
    // checksum mismatch, and for folders. Not thread-safe: one thread reads a reader at a time.
    [[nodiscard]] Result<std::vector<uint8_t>> Read(const ZipEntry& entry, uint64_t maxBytes);
    [[nodiscard]] Result<std::vector<uint8_t>> Read(std::string_view name, uint64_t maxBytes);

    // Streams the entry's uncompressed bytes to `sink` in pieces of at most `pieceSize` bytes, so an
    // entry of any size takes fixed memory. Fails, after handing on what was read, on corrupt data, a
    // checksum mismatch, data that runs past or stops short of the declared size, for folders, or when
    // the sink fails (its error is returned and reading stops).
    using PieceSink = std::function<Result<void>(std::span<const uint8_t> piece)>;
    [[nodiscard]] Result<void> ReadInPieces(const ZipEntry& entry, size_t pieceSize, const PieceSink& sink);

private:
    struct ArchiveCloser {
        void operator()(zip* archive) const;
    };

    ZipReader() = default;
    [[nodiscard]] Result<void> LoadEntries(ZipNames names);

    std::unique_ptr<std::vector<uint8_t>> mBytes; // the buffer libzip reads from; stable across moves
    std::unique_ptr<zip, ArchiveCloser> mArchive;
    std::vector<ZipEntry> mEntries;
    std::vector<std::string> mRefusedNames;
};

} // namespace skiff::engine
