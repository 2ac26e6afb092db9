// The boot's text fetch and list download.
#include "host/boot/BootTransfer.h"

#include "engine/loop/WebRequestAwait.h"
#include "host/boot/DownloadQueue.h"

namespace skiff::host {

// Coroutines that fetch one text or drive a DownloadQueue to its end, writing the outcome through
// a reference the caller must keep alive until they finish. DownloadFiles polls the queue between
// frames, passes its status to the hooks, and ends when the list is finished, a file cannot be
// stored locally or the failed hook declines a retry.
engine::Routine FetchText(std::string url, FetchedText& result) {
    result = FetchedText{};
    auto request = engine::WebRequest::Get(std::move(url));
    co_await request;
    // Ok() judges by an empty error, so a failure without a text of its own gets one here.
    if (request.Failed())
        result.error = request.Error().empty() ? "request failed" : request.Error();
    else
        result.text = request.Text();
}

engine::Routine DownloadFiles(std::vector<QueuedFile> files, DownloadHooks hooks, DownloadResult& result) {
    result = DownloadResult{};
    std::vector<std::string> names;
    names.reserve(files.size());
    // Copied before the list moves into the queue, so the failure hooks can still name a file.
    for (const auto& file : files) names.push_back(file.name);
    const size_t count = files.size();
    DownloadQueue queue(std::move(files), hooks.parallel, hooks.suffix, hooks.beforeReplace,
                        hooks.paused && hooks.paused(), hooks.afterLast);
    while (true) {
        if (hooks.paused) {
            bool paused = hooks.paused();
            queue.SetPaused(paused);
            if (paused) {
                co_await engine::NextFrame{};
                continue;
            }
        }
        DownloadQueue::Status status = queue.Poll();
        if (hooks.started)
            for (const auto& url : status.startedUrls) hooks.started(url);
        hooks.report(status.placedBytes + status.pendingBytes);
        result.bytes = status.placedBytes;
        if (status.Finished(count)) {
            result.complete = true;
            co_return;
        }
        if (status.failed) {
            // The number of files placed is also the index of the failed one: with 3 placed it is
            // names[3].
            const std::string& name = names[status.placed];
            if (status.local) {
                if (hooks.failedLocally) hooks.failedLocally(name, status.failedUrl, status.error);
                co_return;
            }
            if (!hooks.failed(name, status.failedUrl, status.error)) co_return;
            co_await engine::Seconds{FILE_RETRY_SECONDS};
            queue.Retry();
            continue;
        }
        co_await engine::NextFrame{};
    }
}

} // namespace skiff::host
