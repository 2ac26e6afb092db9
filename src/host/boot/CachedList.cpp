// Reading a cached version list in one sized read, and settling it against the remote list.
#include "host/boot/CachedList.h"

#include "host/boot/BootLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace skiff::host {

namespace {

// The cached lists are the host's own files; anything past this size is not one of them.
constexpr uint64_t MAX_CACHED_LIST_BYTES = 256ull * 1024 * 1024;

bool ReadExactly(int descriptor, char* into, size_t size) {
    while (size > 0) {
        ssize_t got = ::read(descriptor, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        into += got;
        size -= static_cast<size_t>(got);
    }
    char extra = 0;
    return ::read(descriptor, &extra, 1) == 0; // grew while being read: not a list the host wrote
}

} // namespace

CachedList CachedList::Read(const std::string& path) {
    CachedList cached;
    cached.mPath = path;
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT) cached.Drop();
        return cached;
    }
    std::optional<FileIdentity> identity = IdentityOfDescriptor(descriptor);
    bool read = false;
    if (identity && identity->size <= MAX_CACHED_LIST_BYTES) {
        cached.mText.resize(static_cast<size_t>(identity->size));
        read = ReadExactly(descriptor, cached.mText.data(), cached.mText.size());
    }
    ::close(descriptor);
    if (!read) {
        cached.Drop();
        return cached;
    }
    cached.mIdentity = identity;
    return cached;
}

const VersionList& CachedList::Settle(const VersionList& remote) {
    if (!mIdentity) return mOwn;
    if (mText == remote.Text()) {
        mText = std::string();
        mSame = &remote;
        return remote;
    }
    // The saved index lives beside the folder that holds the list; when it vouches for this very file,
    // the text is split without checking it again.
    const size_t slash = mPath.rfind('/');
    std::optional<size_t> vouched;
    if (slash != std::string::npos)
        vouched = CacheIndex::VouchedEntries(mPath.substr(0, slash + 1), std::string_view(mPath).substr(slash + 1),
                                             *mIdentity);
    auto decoded = vouched ? mOwn.DecodeVouched(std::move(mText), *vouched) : mOwn.Decode(std::move(mText));
    if (!decoded.Ok()) Drop();
    return mOwn;
}

CacheIndex CachedList::OpenIndex(const std::string& cache, std::string_view listName) const {
    return mIdentity
               ? CacheIndex::Open(cache, listName, *mIdentity, Entries().Size(), Entries().Clean(), Entries().Sorted())
               : CacheIndex();
}

CacheIndex CachedList::OpenSavedIndex(const std::string& cache, std::string_view listName) const {
    return mIdentity ? CacheIndex::OpenSaved(cache, listName, *mIdentity) : CacheIndex();
}

void CachedList::Drop() {
    BootWarning("the cached version list " + mPath + " is unusable; every cached file is checked by its MD5");
    mText = std::string();
    mOwn = VersionList{};
    mIdentity.reset();
}

} // namespace skiff::host
