#pragma once
// A cached list: its text, read with one sized read and decoded only when it differs from the remote
// text (equal bytes decode to the same entries, so the remote list stands in for it), and the identity of
// its file, which the cache index is tied to.

#include "host/boot/CacheIndex.h"
#include "host/boot/VersionFile.h"

#include <optional>
#include <string>
#include <string_view>

namespace skiff::host {

class CachedList {
public:
    // Reads the list when it exists. A cached list that cannot be read or decoded is dropped with a
    // warning: the comparison then checks every cached file by its MD5, which repairs whatever went
    // wrong, where stopping would leave the game unable to start until it is reinstalled.
    static CachedList Read(const std::string& path);

    // The entries to compare the remote list with: the remote list itself when the texts are equal, which
    // must then outlive this list's use. Otherwise the list's own text, decoded; only split when the saved
    // index beside the list's folder vouches that this very file decoded cleanly and in name order.
    const VersionList& Settle(const VersionList& remote);
    const VersionList& Entries() const { return mSame != nullptr ? *mSame : mOwn; }

    // The index of the cache folder for these entries, or one that knows nothing when there is no list.
    CacheIndex OpenIndex(const std::string& cache, std::string_view listName) const;

    // Before Settle: true when the list was read and its bytes are `remote`'s.
    bool SameText(std::string_view remote) const { return mIdentity.has_value() && mText == remote; }
    // Before Settle: the saved index of the cache folder for this list, trusted only when it was taken for
    // this very file, decoded cleanly, and nothing in the folder changed since (CacheIndex::OpenSaved).
    CacheIndex OpenSavedIndex(const std::string& cache, std::string_view listName) const;

private:
    void Drop();

    std::string mPath;
    std::string mText;
    std::optional<FileIdentity> mIdentity;
    VersionList mOwn;
    const VersionList* mSame = nullptr;
};

} // namespace skiff::host
