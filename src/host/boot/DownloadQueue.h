#pragma once
// The files of one download list fetched on the web side: the next request starts the moment the one
// before it is verified and in place, not at the next frame, while the main thread polls once a frame for
// progress and failures and decides, as before, about labels, retries and commit points. Files are put
// in place strictly in list order, so after a crash the replaced files are always a prefix of the list;
// with more than one request allowed in flight, later files wait, verified, in their temporary files.

#include "host/boot/BootTransfer.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace skiff::host {

// One file of the queue. The URL is built afresh for every attempt: `urlBase` + a new "?r=" stamp.
struct QueuedFile {
    std::string urlBase;
    std::string name; // as listed, for labels and logs
    std::string target;
    std::string hash;
    std::optional<uint64_t> size;
};

class DownloadQueue {
public:
    struct Status {
        size_t placed = 0;         // files verified and in place, a prefix of the list
        uint64_t placedBytes = 0;  // their body bytes
        uint64_t pendingBytes = 0; // bytes received so far by files not yet in place
        bool failed = false;       // the file at index `placed` failed; the queue waits for Retry
        bool local = false;        // ...on the local file system: retrying cannot help
        std::string error;
        std::string failedUrl;
        std::vector<std::string> startedUrls; // requests started since the last poll, in order
        bool Finished(size_t count) const { return placed == count; }
    };

    // Starts at once with up to `parallel` requests in flight (at least 1), even when `paused` (see
    // SetPaused). `suffix` names the temporary files (one per concurrent run). `beforeReplace` runs, on
    // the web thread, just before each file replaces its cached copy; an error text it returns fails that
    // file as a local failure. `afterLast` runs once, on the web thread, as soon as the last file is
    // put in place (never for an empty list), so it overlaps the wait for the main thread's next poll.
    DownloadQueue(std::vector<QueuedFile> files, unsigned parallel, std::string suffix,
                  std::function<std::string()> beforeReplace, bool paused = false,
                  std::function<void()> afterLast = {});
    DownloadQueue(const DownloadQueue&) = delete;
    DownloadQueue& operator=(const DownloadQueue&) = delete;
    // Cancels what is in flight and removes the temporary files of files not yet in place.
    ~DownloadQueue();

    // What happened since the last poll (main thread, once a frame).
    Status Poll();
    // Starts the failed file again with a new URL, and the queue with it.
    void Retry();
    // While paused, no file is put in place and no new request starts; transfers in flight go on.
    void SetPaused(bool paused);

    size_t Count() const;

private:
    struct Impl;
    std::shared_ptr<Impl> mImpl;
};

} // namespace skiff::host
