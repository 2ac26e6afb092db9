// Downloads into the cache through a temporary file, a size check and an MD5 check.
#include "host/boot/FileDownload.h"

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

engine::WebRequestOptions OptionsFor(std::optional<uint64_t> expectedSize) {
    engine::WebRequestOptions options;
    options.expectedBytes = expectedSize;
    options.hashBody = true;
    return options;
}

} // namespace

bool FileDownload::IsMd5Text(std::string_view hash) {
    if (hash.size() != 32) return false;
    for (char c : hash) {
        char lower = Lower(c);
        if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) return false;
    }
    return true;
}

FileDownload::FileDownload(std::string url, fs::path target, std::string_view expectedHash,
                           std::optional<uint64_t> expectedSize, std::string_view suffix)
    : mTarget(std::move(target)), mTemporary(mTarget.string() + std::string(suffix)),
      mRequest(engine::WebRequest::Download(std::move(url), mTemporary, OptionsFor(expectedSize))) {
    mExpectedHash.assign(expectedHash);
    if (IsMd5Text(mExpectedHash))
        for (char& c : mExpectedHash) c = Lower(c);
}

FileDownload::~FileDownload() {
    if (mDone) return;
    mRequest.Abort();
    // The web thread removes its own ".part" file; the temporary name exists only after a success.
    if (mRequest.IsDone()) {
        std::error_code ignored;
        fs::remove(mTemporary, ignored);
    }
}

void FileDownload::Finish(std::string error, bool local) {
    if (!error.empty()) {
        std::error_code ignored;
        fs::remove(mTemporary, ignored);
    }
    mError = std::move(error);
    mLocalFailure = local && !mError.empty();
    mDone = true;
}

bool FileDownload::Poll() {
    if (mDone) return true;
    if (!mRequest.IsDone()) return false;
    if (mRequest.Failed()) {
        std::string error = mRequest.Error();
        Finish(error.empty() ? "download failed" : error, mRequest.IsLocalError());
        return true;
    }
    // A listed hash that is no MD5 text (a stray character, a line end kept in it) matches no body, so
    // such a list can never have unchecked bytes vouched for.
    if (mRequest.Md5() != mExpectedHash) {
        Finish("the body's MD5 " + mRequest.Md5() + " is not the listed " + mExpectedHash);
        return true;
    }
    if (mBeforeReplace) {
        if (std::string refused = mBeforeReplace(); !refused.empty()) {
            Finish(std::move(refused), true);
            return true;
        }
    }
    std::error_code error;
    fs::rename(mTemporary, mTarget, error);
    if (error)
        Finish("cannot move '" + mTemporary.string() + "' into place: " + error.message(), true);
    else
        Finish({});
    return true;
}

} // namespace skiff::host
