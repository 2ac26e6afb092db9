// Listing, whole-file and piece-by-piece reads under the package folder.
#include "engine/io/StreamingAssets.h"

#include "engine/io/Paths.h"
#include "engine/io/SafePath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace skiff::engine {

namespace fs = std::filesystem;

namespace {

// unique_ptr calls its deleter only for a non-null pointer, so a failed fopen never reaches
// fclose.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

StreamingAssets::StreamingAssets() = default;

StreamingAssets::StreamingAssets(std::string root) : mRoot(std::move(root)) {}

// Worked out on each call and not cached, so a changed package path takes effect at the next read.
// An empty root given to the constructor acts like the default one.
std::string StreamingAssets::Root() const { return mRoot.empty() ? Paths::StreamingAssetsPath() : mRoot; }

Result<std::vector<StreamingAssetEntry>> StreamingAssets::List(std::string_view relativeFolder) const {
    fs::path folder = Root();
    if (!relativeFolder.empty()) {
        auto joined = SKIFF_TRY_PREFIXED(JoinSafePath(folder, relativeFolder), "streaming assets: ");
        folder = std::move(joined);
    }
    std::error_code error;
    fs::directory_iterator it(folder, error);
    if (error)
        return MakeError("streaming assets: cannot list '" + std::string(relativeFolder) + "': " + error.message());
    std::vector<StreamingAssetEntry> entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) break;
        // A link to a folder counts as a folder. An error from this query leaves isFolder false
        // and is then overwritten by the increment, so one odd entry does not fail the listing.
        entries.push_back({it->path().filename().string(), it->is_directory(error)});
    }
    // A failed increment turns the iterator into the end iterator, which leaves the loop as a
    // normal finish would; without this check a partial listing would pass for a whole one.
    if (error)
        return MakeError("streaming assets: cannot list '" + std::string(relativeFolder) + "': " + error.message());
    // Directory iteration has no defined order. The comparison is by bytes, so "B.txt" sorts
    // before "a.txt".
    std::sort(entries.begin(), entries.end(),
              [](const StreamingAssetEntry& a, const StreamingAssetEntry& b) { return a.name < b.name; });
    return entries;
}

bool StreamingAssets::IsMissing(std::string_view relativePath) const {
    auto joined = JoinSafePath(Root(), relativePath);
    if (!joined) return false;
    std::error_code error;
    // symlink_status looks at the link itself, so a link whose target is gone still counts as
    // present. An unsafe path or a failed query also answers false, so false does not mean that
    // the file exists.
    return fs::symlink_status(joined.Value(), error).type() == fs::file_type::not_found;
}

Result<std::vector<uint8_t>> StreamingAssets::Read(std::string_view relativePath) const {
    std::vector<uint8_t> bytes;
    SKIFF_TRY(ReadInPieces(relativePath, 64 * 1024, [&bytes](std::span<const uint8_t> piece) -> Result<void> {
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        return {};
    }));
    // Reached only when each piece was read; on a failure SKIFF_TRY returns first and the partial
    // bytes are dropped.
    return bytes;
}

Result<void> StreamingAssets::ReadInPieces(std::string_view relativePath, size_t pieceSize,
                                           const PieceSink& sink) const {
    auto joined = SKIFF_TRY_PREFIXED(JoinSafePath(Root(), relativePath), "streaming assets: ");
    const fs::path& path = joined;
    std::string name(relativePath);
    std::error_code error;
    if (!fs::is_regular_file(path, error)) return MakeError("streaming assets: '" + name + "' is not a file");
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) return MakeError("streaming assets: cannot open '" + name + "': " + std::strerror(errno));
    // Read to the end rather than trusting a size taken beforehand, so a file that changes while it is
    // read still gives what was actually there.
    std::vector<uint8_t> piece(std::max<size_t>(pieceSize, 1));
    while (true) {
        size_t count = std::fread(piece.data(), 1, piece.size(), file.get());
        // Checked before the sink is called, so the bytes of a failing read are not handed on;
        // earlier pieces already were.
        if (std::ferror(file.get())) return MakeError("streaming assets: cannot read '" + name + "'");
        // The span points into the reused buffer, so a sink must copy what it wants to keep. An
        // empty file never calls the sink.
        if (count > 0) SKIFF_TRY(sink(std::span<const uint8_t>(piece.data(), count)));
        // A short count without an error means the end of the file. With pieces of 65536, a file
        // of 150000 bytes gives 65536, 65536 and 18928, then stops; one of 131072 needs a third
        // read that returns 0. A piece size of 0 would never count as short, hence the minimum of
        // 1 above.
        if (count < piece.size()) break;
    }
    return {};
}

bool StreamingAssets::Exists(std::string_view relativePath) const {
    auto joined = JoinSafePath(Root(), relativePath);
    std::error_code error;
    return joined && fs::is_regular_file(joined.Value(), error);
}

} // namespace skiff::engine
