// The boot's text fetch and listed-file download.
#include "host/boot/BootTransfer.h"

#include "engine/io/WebRequestAwait.h"
#include "host/boot/FileDownload.h"

namespace skiff::host {

engine::Routine FetchText(std::string url, FetchedText& result) {
    result = FetchedText{};
    auto request = engine::WebRequest::Get(std::move(url));
    co_await request;
    if (request.Failed())
        result.error = request.Error().empty() ? "request failed" : request.Error();
    else
        result.text = request.Text();
}

engine::Routine DownloadListedFile(ListedFile file, std::function<void(uint64_t)> report, std::function<bool()> paused,
                                   DownloadOutcome& outcome) {
    outcome = DownloadOutcome{};
    FileDownload download(std::move(file.url), file.target, file.hash, file.size, file.suffix);
    if (file.beforeReplace) download.SetBeforeReplace(std::move(file.beforeReplace));
    while (true) {
        if (paused && paused()) {
            co_await engine::NextFrame{};
            continue;
        }
        bool ended = download.Poll();
        report(download.DownloadedBytes());
        if (ended) break;
        co_await engine::NextFrame{};
    }
    outcome.ok = download.Succeeded();
    outcome.local = download.FailedLocally();
    outcome.bytes = download.DownloadedBytes();
    outcome.error = download.Error();
}

} // namespace skiff::host
