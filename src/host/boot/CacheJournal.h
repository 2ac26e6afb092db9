#pragma once
// A watch over the cache folder while the host writes to it, so that what the host knew of the folder
// before its writes can be carried past them. Timestamps cannot say who changed a folder; the watch sees
// every entry created, removed or renamed there, by the host or by anyone else, and Seal then stamps the
// folder with a modification time no later change can leave standing.
//
// Why that stamp is enough: any change of the folder's entries sets both its modification and its
// status-change time to the current time. Seal sets the modification time to a distinct moment well in
// the past and records both times; a later change could leave both as recorded only by happening in the
// status-change time's own tick and setting the modification time to that same tick, which the stamp is
// far from. So one stat tells whether the folder is as sealed, even on a file system with coarse times.

#include "host/boot/CacheIndex.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace skiff::host {

class CacheJournal {
public:
    // What the journal saw between Start and Seal, and the folder as Seal left it.
    struct Sealed {
        FileIdentity folder;
        int64_t sealNs = 0; // taken after the folder's state was read
        // The names directly in the folder that were created, removed or renamed; when `everything`,
        // too many to keep, so every name counts as touched.
        struct NameHash {
            using is_transparent = void;
            size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
        };
        std::unordered_set<std::string, NameHash, std::equal_to<>> touched;
        bool everything = false;
        bool Touched(std::string_view name) const { return everything || (!touched.empty() && touched.contains(name)); }
    };

    // A journal that watches nothing and never seals.
    CacheJournal();
    ~CacheJournal();
    CacheJournal(CacheJournal&&) noexcept;
    CacheJournal& operator=(CacheJournal&&) noexcept;

    // Starts watching the folder `cachePath` (ending in "/"). Watching() is false when it cannot (no
    // folder, no watch available, not a local file system whose every change the watch sees).
    static CacheJournal Start(const std::string& cachePath);

    bool Watching() const;
    // True once anything was seen in the folder (or the journal lost track of it).
    bool SawAnything() const;

    // After the last change the host makes: stamps the folder, reads its state, and collects every
    // event up to that moment. Empty when the journal cannot vouch for the folder: it was not watching,
    // the folder was moved, replaced or removed, events were lost, the stamp did not hold, or the folder
    // changed again before its state was read. Ends the watch either way.
    std::optional<Sealed> Seal();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace skiff::host
