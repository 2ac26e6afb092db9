#pragma once
// One file of a version list fetched into the cache: streamed into a temporary file beside the target,
// checked against the list's MD5 when the list gives one, and only then renamed over the target. A
// transfer cut short, a wrong body or a crash never leaves a file under the target's name.

#include "engine/crypto/Digest.h"
#include "engine/io/WebRequest.h"

#include <cstdint>
#include <filesystem>
#include <future>
#include <string>
#include <string_view>

namespace skiff::host {

class FileDownload {
public:
    // Starts the request at once. The body goes to "<target><suffix>" first (each concurrent download of
    // one target needs its own suffix). `expectedHash` is the list's hash: when it is 32 hexadecimal
    // digits (of either case) the file must have that MD5; any other text is not checked.
    FileDownload(std::string url, std::filesystem::path target, std::string_view expectedHash, std::string_view suffix);
    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;
    // Cancels an unfinished transfer and removes its temporary file.
    ~FileDownload();

    // Advances the download (call once per frame); true once it has ended, well or not. The MD5 check
    // runs on a thread of its own, so a big file never holds up a frame.
    bool Poll();
    bool Succeeded() const { return mStage == Stage::Done && mError.empty(); }
    // What went wrong, once ended and failed.
    const std::string& Error() const { return mError; }
    // Body bytes received so far.
    uint64_t DownloadedBytes() const { return mRequest.DownloadedBytes(); }
    const std::string& Url() const { return mRequest.Url(); }

    // True when the text is an MD5 digest in hexadecimal, in either case.
    static bool IsMd5Text(std::string_view hash);

private:
    enum class Stage { Transfer, Verify, Done };

    void Finish(std::string error);
    void Commit();

    std::filesystem::path mTarget;
    std::filesystem::path mTemporary;
    std::string mExpectedHash; // lower case; empty when not checked
    engine::WebRequest mRequest;
    std::future<engine::Result<std::string>> mDigest;
    Stage mStage = Stage::Transfer;
    std::string mError;
};

} // namespace skiff::host
