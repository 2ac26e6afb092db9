// Temporary-file sweeps, file-system flushes, free space and list pruning for the cache.
#include "host/boot/CacheUpkeep.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skiff::host {

namespace fs = std::filesystem;

// Looks at the ending only and is case-sensitive, so a genuine cache file can match too; that is
// why the sweep also asks `isListed`.
bool IsTemporaryCacheName(std::string_view name) { return name.ends_with(".part") || name.ends_with(".download"); }

size_t SweepTemporaryFiles(const fs::path& cache, const std::function<bool(std::string_view)>& isListed) {
    size_t removed = 0;
    std::error_code error;
    fs::recursive_directory_iterator walk(cache, fs::directory_options::skip_permission_denied, error);
    if (error) return 0;
    for (; walk != fs::recursive_directory_iterator(); walk.increment(error)) {
        if (error) break;
        const fs::directory_entry& entry = *walk;
        std::error_code statusError;
        // is_regular_file follows links, so the second test is what keeps a link to a regular file
        // from being removed.
        if (!entry.is_regular_file(statusError) || entry.is_symlink(statusError)) continue;
        std::string name = entry.path().filename().string();
        if (!IsTemporaryCacheName(name)) continue;
        // The name is relative with forward slashes: for cache "/c", the file "/c/a/b.part" is
        // asked about as "a/b.part".
        std::string relative = entry.path().lexically_relative(cache).generic_string();
        if (isListed(relative)) continue;
        if (fs::remove(entry.path(), statusError)) ++removed;
    }
    return removed;
}

engine::Result<void> SyncFileSystemOf(const fs::path& folder) {
    int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0) return engine::MakeError("cannot open '" + folder.string() + "': " + std::strerror(errno));
    // One flush of the whole file system costs far less than one per downloaded file.
    int result = ::syncfs(descriptor);
    // Saved before close, which may overwrite errno.
    int failure = errno;
    ::close(descriptor);
    if (result != 0) return engine::MakeError("cannot flush '" + folder.string() + "': " + std::strerror(failure));
    return {};
}

std::optional<uint64_t> FreeBytesOf(const fs::path& folder) {
    struct statvfs status;
    if (::statvfs(folder.c_str(), &status) != 0) return std::nullopt;
    // f_bavail counts units of f_frsize, not f_bsize: 1000 units of 4096 give 4096000 bytes.
    // Widening both first keeps the product from overflowing a narrower type.
    return static_cast<uint64_t>(status.f_bavail) * static_cast<uint64_t>(status.f_frsize);
}

// Each line is kept or dropped together with its line break, so a last line without one stays so.
// Dropping "a" from "a|1\r\nb|2" leaves "b|2". An empty line reaches `drop` as an empty name.
std::string ListTextWithout(std::string_view text, const std::function<bool(std::string_view)>& drop) {
    std::string kept;
    kept.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        size_t end = text.find('\n', position);
        size_t next = end == std::string_view::npos ? text.size() : end + 1;
        std::string_view line = text.substr(position, next - position);
        std::string_view name = line.substr(0, line.find_first_of("|\r\n"));
        if (!drop(name)) kept.append(line);
        position = next;
    }
    return kept;
}

} // namespace skiff::host
