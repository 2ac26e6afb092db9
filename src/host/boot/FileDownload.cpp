// Downloads into the cache through a temporary file and an MD5 check.
#include "host/boot/FileDownload.h"

#include <chrono>

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

bool FileDownload::IsMd5Text(std::string_view hash) {
    if (hash.size() != 32) return false;
    for (char c : hash) {
        char lower = Lower(c);
        if (!((lower >= '0' && lower <= '9') || (lower >= 'a' && lower <= 'f'))) return false;
    }
    return true;
}

FileDownload::FileDownload(std::string url, fs::path target, std::string_view expectedHash, std::string_view suffix)
    : mTarget(std::move(target)), mTemporary(mTarget.string() + std::string(suffix)),
      mRequest(engine::WebRequest::Download(std::move(url), mTemporary)) {
    if (IsMd5Text(expectedHash)) {
        mExpectedHash.reserve(expectedHash.size());
        for (char c : expectedHash) mExpectedHash.push_back(Lower(c));
    }
}

FileDownload::~FileDownload() {
    if (mStage == Stage::Done) return;
    mRequest.Abort();
    if (mDigest.valid()) mDigest.wait();
    std::error_code ignored;
    fs::remove(mTemporary, ignored);
}

void FileDownload::Finish(std::string error) {
    if (!error.empty()) {
        std::error_code ignored;
        fs::remove(mTemporary, ignored);
    }
    mError = std::move(error);
    mStage = Stage::Done;
}

void FileDownload::Commit() {
    std::error_code error;
    fs::rename(mTemporary, mTarget, error);
    Finish(error ? "cannot move '" + mTemporary.string() + "' into place: " + error.message() : std::string());
}

bool FileDownload::Poll() {
    if (mStage == Stage::Transfer) {
        if (!mRequest.IsDone()) return false;
        if (mRequest.Failed()) {
            std::string error = mRequest.Error();
            Finish(error.empty() ? "download failed" : error);
            return true;
        }
        if (mExpectedHash.empty()) {
            Commit();
            return true;
        }
        mDigest = std::async(std::launch::async, [path = mTemporary] { return engine::Md5HexOfFile(path); });
        mStage = Stage::Verify;
    }
    if (mStage == Stage::Verify) {
        if (mDigest.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
        auto digest = mDigest.get();
        if (!digest)
            Finish("cannot check the download: " + digest.ErrorText());
        else if (*digest != mExpectedHash)
            Finish("the body's MD5 " + *digest + " is not the listed " + mExpectedHash);
        else
            Commit();
    }
    return true;
}

} // namespace skiff::host
