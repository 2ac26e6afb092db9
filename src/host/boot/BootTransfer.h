#pragma once
// The two transfers every boot step sequence makes, written once: fetching a text (the remote
// configuration, the version lists) and downloading one listed file into the cache with progress each
// frame. The retry pauses between attempts live here too, one set for all of them.

#include "engine/loop/Routine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace skiff::host {

// After a failed configuration or list fetch (and a failed extraction) the boot waits this long.
constexpr float LIST_RETRY_SECONDS = 3;
// After a failed file download.
constexpr float FILE_RETRY_SECONDS = 2;

struct FetchedText {
    std::string text;  // the body, after a success
    std::string error; // empty after a success
    bool Ok() const { return error.empty(); }
};

// One GET of `url`; the request is released before the sequence ends.
engine::Routine FetchText(std::string url, FetchedText& result);

// One file of a version list, fetched into the cache.
struct ListedFile {
    std::string url;
    std::string target;
    std::string hash;                 // the list's hash
    std::optional<uint64_t> size;     // the list's size, when it gives one
    std::string suffix = ".download"; // the temporary file's suffix (one per concurrent run)
    // Runs just before the verified file replaces the cached one; an error text it returns leaves the
    // cached file alone and fails the download as a local failure.
    std::function<std::string()> beforeReplace;
};

struct DownloadOutcome {
    bool ok = false;
    bool local = false; // failed on the local file system: no retry can mend it
    uint64_t bytes = 0; // body bytes received
    std::string error;
};

// Downloads `file`, calling `report(bytes so far)` every frame from the frame of the request, and once
// more in the frame it ends. While `paused` (when given) returns true, nothing is reported and the end is
// not looked at; the transfer itself goes on.
engine::Routine DownloadListedFile(ListedFile file, std::function<void(uint64_t)> report, std::function<bool()> paused,
                                   DownloadOutcome& outcome);

} // namespace skiff::host
