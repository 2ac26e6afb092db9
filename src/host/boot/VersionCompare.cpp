// The version comparisons. Each runs in two steps: a survey that may run on several threads (name rules,
// existence of the cached file, the cached list's hash, the MD5 where the list does not vouch), then
// an ordered pass on the calling thread that flags, appends and stops exactly where checking the
// entries one by one would.
#include "host/boot/VersionCompare.h"

#include "engine/crypto/Digest.h"
#include "host/boot/ByteLanes.h"
#include "host/boot/WorkerPool.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace skiff::host {

namespace {

// Below this many entries the survey's cheap checks run on the calling thread; thread start-up would
// cost more than it saves.
constexpr size_t PARALLEL_SURVEY_MIN = 2048;
constexpr size_t SURVEY_BLOCK = 256;

// True when `name` holds `byte`.
inline bool HoldsByte(std::string_view name, char byte) {
    const size_t size = name.size();
    if (size < LANES) return name.find(byte) != std::string_view::npos;
    Lanes found = {};
    for (size_t at = 0; at + LANES <= size; at += LANES)
        found |= reinterpret_cast<Lanes>(LoadLanes(name.data() + at) == static_cast<unsigned char>(byte));
    found |= reinterpret_cast<Lanes>(LoadLanes(name.data() + size - LANES) == static_cast<unsigned char>(byte));
    return AnyLane(found);
}

// True when `name` (longer than LANES) holds `byte` twice in a row: each block of lanes is compared
// with the block one byte on, the last pair of blocks overlapping the one before.
inline bool HoldsPair(std::string_view name, char byte) {
    const auto wanted = static_cast<unsigned char>(byte);
    const size_t last = name.size() - LANES - 1;
    Lanes found = {};
    auto pairs = [&](size_t at) {
        found |= reinterpret_cast<Lanes>((LoadLanes(name.data() + at) == wanted) &
                                         (LoadLanes(name.data() + at + 1) == wanted));
    };
    for (size_t at = 0; at < last; at += LANES) pairs(at);
    pairs(last);
    return AnyLane(found);
}

// The cache folder, opened once so that each existence check looks up only the entry's own name.
class CacheFolder {
public:
    explicit CacheFolder(std::string path) : mPath(std::move(path)) {
        mDescriptor = ::open(mPath.empty() ? "." : mPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    ~CacheFolder() {
        if (mDescriptor >= 0) ::close(mDescriptor);
    }
    CacheFolder(const CacheFolder&) = delete;
    CacheFolder& operator=(const CacheFolder&) = delete;

    // True when `name` (a safe relative path, as every decoded name is) is a regular file in the folder.
    bool HasFile(std::string_view name) const {
        if (mDescriptor < 0) return false; // no folder, no files
        thread_local std::string scratch;
        scratch.assign(name);
        struct stat status;
        return ::fstatat(mDescriptor, scratch.c_str(), &status, 0) == 0 && S_ISREG(status.st_mode);
    }

    // The same answer, taken from the index where it knows it and recorded there where it may: only a
    // name directly in the folder (a change in a subfolder leaves the folder's times alone), and only
    // what holds until the folder changes (not a symbolic link, whose target may vanish elsewhere).
    bool HasFile(std::string_view name, CacheIndex* index, size_t cachedEntry) const {
        if (index == nullptr || cachedEntry == NO_ENTRY || HoldsByte(name, '/')) return HasFile(name);
        switch (index->Of(cachedEntry)) {
        case CacheIndex::Presence::Present: return true;
        case CacheIndex::Presence::Absent: return false;
        case CacheIndex::Presence::Unknown: break;
        }
        if (mDescriptor < 0) return false;
        thread_local std::string scratch;
        scratch.assign(name);
        struct stat status;
        if (::fstatat(mDescriptor, scratch.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) index->Learn(cachedEntry, false);
            return false;
        }
        if (S_ISLNK(status.st_mode)) return HasFile(name);
        index->Learn(cachedEntry, S_ISREG(status.st_mode));
        return S_ISREG(status.st_mode);
    }

    static constexpr size_t NO_ENTRY = static_cast<size_t>(-1);

    std::string PathOf(std::string_view name) const { return mPath + std::string(name); }

    // The identity of the file `name` leads to (through symbolic links, as reading it goes).
    std::optional<FileIdentity> IdentityOf(std::string_view name) const {
        if (mDescriptor < 0) return std::nullopt;
        thread_local std::string scratch;
        scratch.assign(name);
        struct stat status;
        if (::fstatat(mDescriptor, scratch.c_str(), &status, 0) != 0) return std::nullopt;
        return IdentityOfStatus(status);
    }

private:
    std::string mPath;
    int mDescriptor = -1;
};

enum class Verdict : uint8_t { Skipped, Current, Download, NeedsHash, HashFailed };

enum class Rules { Game, Data };

unsigned ThreadsFor(const CompareOptions& options) { return options.threads != 0 ? options.threads : CoreCount(); }

bool HeldBack(const CompareOptions& options, std::string_view name) {
    return options.openAddAsset && options.downAddAssetState != 2 && IsAddAssetBundle(name);
}

// Equal bytes of two fields, tested a word at a time: names and hashes are a few dozen bytes, too short for a
// library comparison to pay for its call.
inline bool SameField(std::string_view a, std::string_view b) {
    const size_t size = a.size();
    if (size != b.size()) return false;
    if (size < 8) return a == b;
    uint64_t differ = 0;
    size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + at, 8);
        std::memcpy(&y, b.data() + at, 8);
        differ |= x ^ y;
    }
    if (at != size) {
        uint64_t x, y;
        std::memcpy(&x, a.data() + size - 8, 8);
        std::memcpy(&y, b.data() + size - 8, 8);
        differ |= x ^ y;
    }
    return differ == 0;
}

// What a remote entry's cached entry is: for each remote entry, the number of the cached entry of the
// same name, or NO_MATCH. Lists in name order are matched by one merge walk over both; others are
// searched entry by entry in the survey, which this then leaves empty.
constexpr uint32_t NO_MATCH = UINT32_MAX;

std::vector<uint32_t> MatchByOrder(const VersionList& local, const VersionList& remote) {
    std::vector<uint32_t> matches;
    if (!local.Sorted() || !remote.Sorted() || local.Size() >= NO_MATCH) return matches;
    const auto& cached = local.Entries();
    matches.resize(remote.Size(), NO_MATCH);
    size_t at = 0;
    for (size_t index = 0; index < remote.Size(); ++index) {
        std::string_view name = remote.Entries()[index].name;
        // Most names are at the same place in both lists: one equality test settles them.
        if (at < cached.size() && SameField(cached[at].name, name)) {
            matches[index] = static_cast<uint32_t>(at++);
            continue;
        }
        while (at < cached.size() && cached[at].name < name) ++at;
        if (at < cached.size() && cached[at].name == name) matches[index] = static_cast<uint32_t>(at++);
    }
    return matches;
}

Verdict Survey(const CompareOptions& options, Rules rules, const CacheFolder& cache, const VersionList& local,
               bool sameList, const std::vector<uint32_t>& matches, size_t index, const VersionList::Entry& entry) {
    if (FilterAssetBundle(entry.name, options.is32Bit)) return Verdict::Skipped;
    if (rules == Rules::Game && HeldBack(options, entry.name)) return Verdict::Skipped;
    // With the same text on both sides every entry is its own cached entry, with the same hash.
    const VersionList::Entry* cached = nullptr;
    if (sameList) {
        cached = &entry;
    } else if (!matches.empty()) {
        cached = matches[index] != NO_MATCH ? &local.Entries()[matches[index]] : nullptr;
    } else {
        cached = local.Find(entry.name);
    }
    size_t cachedEntry =
        cached != nullptr ? static_cast<size_t>(cached - local.Entries().data()) : CacheFolder::NO_ENTRY;
    if (!cache.HasFile(entry.name, options.index, cachedEntry)) return Verdict::Download;
    if (cached != nullptr && (sameList || SameField(cached->hash, entry.hash))) return Verdict::Current;
    return Verdict::NeedsHash;
}

engine::Result<void> Compare(const CompareOptions& options, Rules rules, const VersionList& local,
                             const VersionList& remote, std::vector<std::string>& files) {
    const auto& entries = remote.Entries();
    CacheFolder cache(options.cachePath);
    unsigned threads = ThreadsFor(options);
    const bool sameList = &local == &remote;

    // A believed index answers without the file system; handing its answers out to threads costs more
    // than it shares.
    const bool lookupsAhead = options.index == nullptr || !options.index->Trusted();
    const std::vector<uint32_t> matches = sameList ? std::vector<uint32_t>() : MatchByOrder(local, remote);
    std::vector<Verdict> verdicts(entries.size());
    const auto survey = [&](size_t index) {
        verdicts[index] = Survey(options, rules, cache, local, sameList, matches, index, entries[index]);
    };
    if (lookupsAhead && entries.size() >= PARALLEL_SURVEY_MIN) {
        ParallelFor(entries.size(), threads, SURVEY_BLOCK, survey);
    } else {
        for (size_t index = 0; index < entries.size(); ++index) survey(index);
    }

    // Hashing is the expensive part; every file that needs it is hashed ahead of the ordered pass, except
    // those the memo remembers as they are now.
    std::vector<size_t> toHash;
    for (size_t index = 0; index < entries.size(); ++index)
        if (verdicts[index] == Verdict::NeedsHash) toHash.push_back(index);
    DigestMemo* memo = options.digests;
    const int64_t hashStartNs = memo != nullptr ? RealTimeNs() : 0;
    std::vector<std::optional<FileIdentity>> identities(memo != nullptr ? toHash.size() : 0);
    std::vector<std::string> digests(memo != nullptr ? toHash.size() : 0);
    std::vector<size_t> unknown;
    for (size_t slot = 0; slot < toHash.size(); ++slot) {
        size_t index = toHash[slot];
        const auto& entry = entries[index];
        if (memo != nullptr) {
            // One stat each, too little to hand out to threads.
            identities[slot] = cache.IdentityOf(entry.name);
            if (const std::string* known = identities[slot] ? memo->Find(entry.name, *identities[slot]) : nullptr) {
                digests[slot] = *known;
                verdicts[index] = *known == entry.hash ? Verdict::Current : Verdict::Download;
                continue;
            }
        }
        unknown.push_back(slot);
    }
    std::vector<std::string> hashErrors(toHash.size());
    ParallelFor(unknown.size(), threads, 1, [&](size_t at) {
        size_t slot = unknown[at];
        size_t index = toHash[slot];
        const auto& entry = entries[index];
        auto digest = engine::Md5HexOfFile(cache.PathOf(entry.name));
        if (!digest) {
            hashErrors[slot] = digest.ErrorText();
            verdicts[index] = Verdict::HashFailed;
            return;
        }
        verdicts[index] = *digest == entry.hash ? Verdict::Current : Verdict::Download;
        // Remembered only when the file had settled before and did not change while it was read.
        if (memo != nullptr && identities[slot] && DigestMemo::Settled(*identities[slot], hashStartNs) &&
            cache.IdentityOf(entry.name) == identities[slot])
            digests[slot] = std::move(*digest);
    });
    if (memo != nullptr) {
        std::vector<DigestMemo::Record> records;
        records.reserve(toHash.size());
        for (size_t slot = 0; slot < toHash.size(); ++slot)
            if (!digests[slot].empty())
                records.push_back(
                    {std::string(entries[toHash[slot]].name), *identities[slot], std::move(digests[slot])});
        memo->Replace(std::move(records));
    }

    if (options.currentByDigest != nullptr) {
        size_t current = 0;
        for (size_t index : toHash) current += verdicts[index] == Verdict::Current ? 1 : 0;
        *options.currentByDigest = current;
    }

    size_t hashSlot = 0;
    for (size_t index = 0; index < entries.size(); ++index) {
        Verdict verdict = verdicts[index];
        if (verdict == Verdict::Skipped) continue;
        const auto& entry = entries[index];
        if (rules == Rules::Game && options.addAssetFlag) options.addAssetFlag(entry.name);
        if (verdict == Verdict::HashFailed) {
            while (toHash[hashSlot] != index) ++hashSlot;
            // sic: the message log readers see
            return engine::MakeError("md5file() fail, error:" + hashErrors[hashSlot]);
        }
        if (verdict == Verdict::Download) files.emplace_back(entry.name);
    }
    return {};
}

// The names of the entry lines of a text the decoder accepted cleanly: every line with a field separator
// is an entry, its name the bytes before the first one. `visit(name, entryNumber)` returns false to stop.
template <typename Visit>
bool ForEachEntryName(std::string_view text, Visit&& visit) {
    const char* data = text.data();
    const char* end = data + text.size();
    size_t entry = 0;
    for (const char* line = data; line < end;) {
        auto lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (lineEnd == nullptr) lineEnd = end;
        auto bar = static_cast<const char*>(std::memchr(line, '|', static_cast<size_t>(lineEnd - line)));
        if (bar != nullptr && !visit(std::string_view(line, static_cast<size_t>(bar - line)), entry++)) return false;
        line = lineEnd + 1;
    }
    return true;
}

bool CompareUnchanged(const CompareOptions& options, Rules rules, std::string_view text, const CacheIndex& index,
                      std::vector<std::string_view>* flagged) {
    if (!index.Trusted()) return false;
    CacheFolder cache(options.cachePath);
    size_t start = flagged != nullptr ? flagged->size() : 0;
    size_t entries = 0;
    bool present = ForEachEntryName(text, [&](std::string_view name, size_t entry) {
        ++entries;
        if (entry >= index.Size()) return false;
        if (FilterAssetBundle(name, options.is32Bit)) return true;
        if (rules == Rules::Game && HeldBack(options, name)) return true;
        // A name in a subfolder is looked up, as the full comparison looks it up: the folder's times do
        // not follow changes below it.
        bool found = name.find('/') == std::string_view::npos ? index.Of(entry) == CacheIndex::Presence::Present
                                                              : cache.HasFile(name);
        if (!found) return false;
        if (flagged != nullptr) flagged->push_back(name);
        return true;
    });
    if (present && entries == index.Size()) return true;
    if (flagged != nullptr) flagged->resize(start);
    return false;
}

} // namespace

bool FilterAssetBundle(std::string_view abname, bool is32Bit) {
    std::string_view prefix = is32Bit ? "lua32" : "lua64"; // sic: a fixed name
    // sic: the file name the content uses
    return abname.starts_with("lua") && abname != "luaconfig.u3dres" && !abname.starts_with(prefix);
}

bool IsAddAssetBundle(std::string_view abname) {
    // Every name of a list is asked: the few that hold a "dd" are searched.
    if (abname.size() > LANES && !HoldsPair(abname, 'd')) return false;
    return abname.find("addast") != std::string_view::npos; // sic: a fixed name
}

engine::Result<void> CompareVersionFile(const CompareOptions& options, const VersionList& local,
                                        const VersionList& remote, std::vector<std::string>& files) {
    return Compare(options, Rules::Game, local, remote, files);
}

engine::Result<void> CompareDataVersionFile(const CompareOptions& options, const VersionList& local,
                                            const VersionList& remote, std::vector<std::string>& files) {
    return Compare(options, Rules::Data, local, remote, files);
}

bool CompareUnchangedVersionFile(const CompareOptions& options, std::string_view text, const CacheIndex& index,
                                 std::vector<std::string_view>* flagged) {
    return CompareUnchanged(options, Rules::Game, text, index, flagged);
}

bool CompareUnchangedDataVersionFile(const CompareOptions& options, std::string_view text, const CacheIndex& index) {
    return CompareUnchanged(options, Rules::Data, text, index, nullptr);
}

void CompareAddFile(const CompareOptions& options, const VersionList& addassets, std::vector<std::string>& files) {
    if (!options.openAddAsset) return;
    CacheFolder cache(options.cachePath);
    for (const auto& entry : addassets) {
        if (FilterAssetBundle(entry.name, options.is32Bit) || !IsAddAssetBundle(entry.name)) continue;
        if (!cache.HasFile(entry.name)) files.emplace_back(entry.name);
    }
}

} // namespace skiff::host
