#pragma once
// The MD5 digests of cached files that the last comparison had to hash, remembered by each file's name
// and identity (device, inode, size, modification and status-change times) in a file beside the cache
// index, so that a later comparison over the same files takes one stat per file instead of reading it.
// A digest is remembered only when the file had not changed for CacheIndex::SETTLED_NS before it was
// hashed and did not change while it was hashed: a change made later always moves the status-change
// time (which no one can set back) past the recorded one, even on a file system with coarse times.

#include "host/boot/CacheIndex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skiff::host {

class DigestMemo {
public:
    struct Record {
        std::string name;
        FileIdentity identity;
        std::string digest; // lower-case hexadecimal, as Md5HexOfFile gives it
    };

    // A memo that knows nothing and saves nothing.
    DigestMemo() = default;
    DigestMemo(DigestMemo&&) noexcept = default;
    DigestMemo& operator=(DigestMemo&&) noexcept = default;
    DigestMemo(const DigestMemo&) = delete; // the name index points into the records
    DigestMemo& operator=(const DigestMemo&) = delete;
    // The memo saved at `path`, or an empty one bound to that path when there is none or it is damaged.
    static DigestMemo Load(std::string path);
    // The memo of the cache folder `cachePath` (ending in "/") for the list `listName`, beside the folder
    // as its index is; one that saves nothing when there is no folder to name.
    static DigestMemo Open(const std::string& cachePath, std::string_view listName);

    // The remembered digest of the file `name` when its identity now is `identity`; nullptr otherwise.
    const std::string* Find(std::string_view name, const FileIdentity& identity) const;

    // True when a digest of a file with this identity, taken at `hashStartNs` (CLOCK_REALTIME), may be
    // remembered: the file had settled before the hashing began.
    static bool Settled(const FileIdentity& identity, int64_t hashStartNs);

    // Replaces what is remembered by `records` (the files this comparison looked at); Save writes it.
    void Replace(std::vector<Record> records);
    // Writes the memo atomically when Replace changed it. Failing to write costs only speed.
    void Save() const;

private:
    std::string mPath;
    std::vector<Record> mRecords;
    std::unordered_map<std::string_view, size_t> mByName;
    bool mChanged = false;

    void IndexNames();
};

} // namespace skiff::host
