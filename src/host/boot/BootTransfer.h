#pragma once
// The two transfers every boot step sequence makes, written once: fetching a text (the remote
// configuration, the version lists) and downloading the files of a list into the cache with progress
// each frame. The retry pauses between attempts live here too, one set for all of them.

#include "engine/loop/Routine.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace skiff::host {

struct QueuedFile;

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

// How one download list is driven from the main thread.
struct DownloadHooks {
    // Up to this many requests at once (1: one after another).
    unsigned parallel = 1;
    // The temporary files' suffix (one per concurrent run).
    std::string suffix = ".download";
    // Runs on the web thread just before each file replaces its cached copy; an error text fails it.
    std::function<std::string()> beforeReplace;
    // Runs once on the web thread the moment the last file is in place: work the list's commit needs
    // (flushing the files) starts there instead of waiting for the next frame to see the end.
    std::function<void()> afterLast;
    // While it returns true nothing is reported and no file is put in place or started (checked each frame).
    std::function<bool()> paused;
    // Every frame from the frame of the first request, and in the frame the list ends: the body bytes of
    // the files in place plus those received so far by the others.
    std::function<void(uint64_t bytes)> report;
    // Each request, in the order they start (for the log).
    std::function<void(const std::string& url)> started;
    // A file failed (not on the local file system): true retries it after FILE_RETRY_SECONDS, false
    // ends the list there.
    std::function<bool(const std::string& name, const std::string& url, const std::string& error)> failed;
    // A file could not be stored locally; the list ends there.
    std::function<void(const std::string& name, const std::string& url, const std::string& error)> failedLocally;
};

struct DownloadResult {
    bool complete = false; // every file is in place
    uint64_t bytes = 0;    // body bytes of the files in place
};

// Downloads `files` in list order on the web side (see DownloadQueue), polled once a frame.
engine::Routine DownloadFiles(std::vector<QueuedFile> files, DownloadHooks hooks, DownloadResult& result);

} // namespace skiff::host
