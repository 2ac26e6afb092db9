#pragma once
// One file of a version list fetched into the cache: streamed into a temporary file beside the target,
// hashed while it arrives, checked against the list's size and MD5, and only then renamed over the
// target. A transfer cut short, a wrong body or a crash never leaves a file under the target's name.

#include "engine/io/WebRequest.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skiff::host {

class FileDownload {
public:
    // Starts the request at once. The body goes to "<target><suffix>" first (each concurrent download of
    // one target needs its own suffix). `expectedHash` is the list's hash: the body must have that MD5
    // (32 hexadecimal digits of either case; any other text can match no body, so such a download always
    // fails). `expectedSize`, when the list gives one, is the exact length the body must have.
    FileDownload(std::string url, std::filesystem::path target, std::string_view expectedHash,
                 std::optional<uint64_t> expectedSize, std::string_view suffix);
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;
    // Cancels an unfinished transfer and removes its temporary file.
    ~FileDownload();

    // Runs just before the verified file replaces the target (see Poll); an error text it returns fails
    // the download as a local failure and leaves the target alone.
    void SetBeforeReplace(std::function<std::string()> beforeReplace) { mBeforeReplace = std::move(beforeReplace); }

    // Advances the download (call once per frame); true once it has ended, well or not. The digest is
    // taken on the web thread as the bytes arrive, so a finished transfer is judged at once.
    bool Poll();
    bool Succeeded() const { return mDone && mError.empty(); }
    // Ended and failed because of the local file system (a name it cannot hold, a full disk): trying
    // again cannot help.
    bool FailedLocally() const { return mDone && mLocalFailure; }
    // What went wrong, once ended and failed.
    const std::string& Error() const { return mError; }
    // Body bytes received so far.
    uint64_t DownloadedBytes() const { return mRequest.DownloadedBytes(); }
    const std::string& Url() const { return mRequest.Url(); }

    // True when the text is an MD5 digest in hexadecimal, in either case.
    static bool IsMd5Text(std::string_view hash);

private:
    void Finish(std::string error, bool local = false);

    std::filesystem::path mTarget;
    std::filesystem::path mTemporary;
    std::string mExpectedHash; // lower case when it is an MD5 text, as listed otherwise
    engine::WebRequest mRequest;
    std::function<std::string()> mBeforeReplace;
    bool mDone = false;
    bool mLocalFailure = false;
    std::string mError;
};

} // namespace skiff::host
