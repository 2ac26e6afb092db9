#pragma once
// What the last survey of the cache folder learned about which entries of the cached version list have a
// file there, kept in a file beside the folder so that a later check can skip one file-system lookup per
// entry. It is believed only while one stat of the folder shows the folder exactly as it was when the
// survey began, and only when the folder's last change was already old at that moment: a change made in
// the same timestamp tick as the one recorded would leave the folder's times as they were. Whenever it
// cannot be believed, the comparison surveys the folder again and the index records what it saw. A check
// that writes to the folder carries its index past its own writes instead (CacheIndexKeeper), against a
// folder its journal sealed with a stamp no later change can leave standing.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace skiff::host {

// Enough of a file's status to tell that it was replaced, rewritten or touched.
struct FileIdentity {
    uint64_t device = 0;
    uint64_t inode = 0;
    uint64_t size = 0;
    int64_t changedNs = 0; // last modification
    int64_t statusNs = 0;  // last status change, which no one can set back
    bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> IdentityOfDescriptor(int descriptor);
FileIdentity IdentityOfStatus(const struct stat& status);
// The wall-clock time (CLOCK_REALTIME, which file times follow) in nanoseconds.
int64_t RealTimeNs();
std::optional<FileIdentity> IdentityOfPath(const std::string& path);

class CacheIndex {
public:
    enum class Presence : uint8_t { Unknown = 0, Present = 1, Absent = 2 };

    // A folder's last change must be at least this much older than the survey that relies on it: file
    // systems with coarse timestamps round a change made later onto the time already recorded.
    static constexpr int64_t SETTLED_NS = 2'000'000'000;

    // An index that knows nothing and records nothing.
    CacheIndex() = default;

    // The index of the folder `cachePath` (ending in "/") for the cached list `listName` of `entries`
    // entries whose file has identity `list`. Call it right before the survey: the folder's state and the time taken
    // here are what a saved index is later checked against.
    // `cleanList`: the list decoded without refusing a line or logging a repeated name (VersionList::Clean).
    // `sortedList`: its entries in strictly increasing name order (VersionList::Sorted).
    static CacheIndex Open(const std::string& cachePath, std::string_view listName, const FileIdentity& list,
                           size_t entries, bool cleanList, bool sortedList = false);
    // The saved index of that folder and list as it stands, before the list is decoded: trusted only when it
    // was taken for a clean list, for which it then gives the entry count. Records nothing.
    static CacheIndex OpenSaved(const std::string& cachePath, std::string_view listName, const FileIdentity& list);

    // The entry count of the cached list `listName` when the saved index vouches that this very file, with
    // identity `list`, decoded cleanly and in name order: the index was taken for that identity, and the
    // file had not changed for SETTLED_NS when it was (so an edit that kept its times within one timestamp
    // tick cannot hide behind them). Whatever the folder did since does not matter; nullopt otherwise.
    static std::optional<size_t> VouchedEntries(const std::string& cachePath, std::string_view listName,
                                                const FileIdentity& list);

    bool Trusted() const { return mTrusted; }
    // The entries of the list it describes.
    size_t Size() const { return mPresence.size(); }
    // What the index knows about entry `entry` of the cached list; Unknown when it is not trusted.
    Presence Of(size_t entry) const {
        return entry < mPresence.size() ? static_cast<Presence>(mPresence[entry]) : Presence::Unknown;
    }
    // Records what the survey saw for one entry. Distinct entries may be recorded from several threads.
    void Learn(size_t entry, bool present) {
        if (mRecording && entry < mPresence.size())
            mPresence[entry] = static_cast<uint8_t>(present ? Presence::Present : Presence::Absent);
    }
    // Writes what the survey learned, when the index was not trusted and the folder had settled (or, when
    // trusted, once the list it was taken for has settled enough to be vouched for). Failing to write
    // costs only speed: the next check surveys again.
    void Save() const;

    // What the index knows, one Presence value per entry of its list (empty when it knows nothing).
    const std::vector<uint8_t>& Presences() const { return mPresence; }

    // Writes the index of the folder `cachePath` for the cached list `listName` whose file has identity
    // `list`, from `presence` (one Presence value per entry), for a folder sealed by a CacheJournal in
    // state `folder` at `sealNs`. False when nothing was written (the next check then surveys).
    static bool SaveSealed(const std::string& cachePath, std::string_view listName, const FileIdentity& list,
                           size_t entries, bool cleanList, const FileIdentity& folder, int64_t sealNs,
                           const std::vector<uint8_t>& presence);

private:
    std::string mPath;
    FileIdentity mList;
    FileIdentity mFolder;
    int64_t mSurveyNs = 0;
    std::vector<uint8_t> mPresence;
    bool mTrusted = false;
    bool mRecording = false;
    bool mCleanList = false;
    bool mSortedList = false;
    bool mVouchLater = false; // trusted, and to be written again now that it can vouch for the list
};

} // namespace skiff::host
