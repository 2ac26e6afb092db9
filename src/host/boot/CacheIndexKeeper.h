#pragma once
// Keeps the cache indexes of the version lists true across the host's own writes to the cache folder.
// What a check's comparison knew of the folder is carried past the downloads, list commits and sweeps
// that follow it; every name that anyone created, removed or renamed meanwhile (the journal sees them
// all) is looked up again; and the result is recorded for the lists the cache holds at the end, against
// the folder as the journal sealed it. So the check after a download believes its index at once instead
// of surveying the whole folder again.

#include "host/boot/CacheIndex.h"
#include "host/boot/CacheJournal.h"
#include "host/boot/VersionFile.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

class CacheIndexKeeper {
public:
    // Starts a check of the folder `cachePath` (ending in "/"): forgets what an earlier one knew and
    // starts the journal. Call it before the folder or any index of it is looked at for this check.
    void Begin(const std::string& cachePath);

    // What the comparison of list `listName` knew: `index` (believed, or learnt by the survey), over the
    // entries of `entries`, the cached list as compared (its text the cached file's bytes).
    void Know(std::string_view listName, const CacheIndex& index, const VersionList& entries);
    // The same for a list decided from its text alone: `index` is the saved index over `text`, which a
    // clean decoding accepted.
    void Know(std::string_view listName, const CacheIndex& index, std::shared_ptr<const std::string> text);
    // The same for a saved index opened (CacheIndex::OpenSaved) for the list file of identity `list`,
    // whose text was not read: it is read at the seal, and used only if the file is still that one.
    void Know(std::string_view listName, const CacheIndex& index, const FileIdentity& list);

    struct FinalList {
        std::string listName;
        std::string path;                    // the cached list's file
        const VersionList* remote = nullptr; // the remote list when it was decoded; the file may now hold its text
    };
    // After the check's last change to the folder: seals it and records the index of each list whose
    // file now holds a text the keeper knows the entries of. Records nothing for a list it cannot vouch
    // for, and nothing at all when the folder did not change and every index was believed as it stood.
    // Slow for long lists: run it off the main thread.
    void Seal(const std::vector<FinalList>& lists);

private:
    struct Known {
        std::string listName;
        std::shared_ptr<const std::string> text; // or, when not read yet, the identity of its file
        std::optional<FileIdentity> file;
        std::vector<std::string_view> names; // into `text`
        std::vector<uint8_t> presence;       // one Presence value per name, or empty
        bool clean = false;
        bool trusted = false;
    };
    const Known* Find(std::string_view listName) const;
    void SealList(const FinalList& list, const CacheJournal::Sealed& sealed, int folder) const;

    std::string mCachePath;
    CacheJournal mJournal;
    std::vector<Known> mKnown;
};

} // namespace skiff::host
