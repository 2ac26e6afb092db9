// Carrying what a check knew of the cache folder past its own writes, into indexes for the final lists.
#include "host/boot/CacheIndexKeeper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <optional>
#include <unordered_map>

namespace skiff::host {

namespace {

using Presence = CacheIndex::Presence;

// The cached lists are the host's own files; anything past this size is not one of them.
constexpr uint64_t MOST_LIST_BYTES = 256ull * 1024 * 1024;

// The names of the entry lines of a text a clean decoding accepted: every line with a "|" is an entry.
std::vector<std::string_view> NamesOfCleanText(std::string_view text) {
    std::vector<std::string_view> names;
    const char* data = text.data();
    const char* end = data + text.size();
    for (const char* line = data; line < end;) {
        auto lineEnd = static_cast<const char*>(std::memchr(line, '\n', static_cast<size_t>(end - line)));
        if (lineEnd == nullptr) lineEnd = end;
        auto bar = static_cast<const char*>(std::memchr(line, '|', static_cast<size_t>(lineEnd - line)));
        if (bar != nullptr) names.emplace_back(line, static_cast<size_t>(bar - line));
        line = lineEnd + 1;
    }
    return names;
}

struct ListFile {
    FileIdentity found;    // as it was opened
    FileIdentity identity; // as it was read, after any stamp
    std::string bytes;
};

// The list file's identity and bytes, read through one descriptor; empty when it is absent, too long, or
// changed while it was read. A list changed less than CacheIndex::SETTLED_NS ago (one this check wrote,
// say) is first stamped with the modification time `stamp`: otherwise a rewrite in the same timestamp tick,
// to the same size, could leave its identity as recorded here. The stamp does for the file what the seal
// does for the folder; a list that cannot be stamped is not read.
std::optional<ListFile> ReadListFile(const std::string& path, int64_t stamp) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    std::optional<ListFile> file;
    const int64_t now = RealTimeNs();
    std::optional<FileIdentity> found = IdentityOfDescriptor(descriptor);
    std::optional<FileIdentity> identity = found;
    if (found && found->changedNs + CacheIndex::SETTLED_NS > now) {
        timespec times[2];
        times[0].tv_sec = 0;
        times[0].tv_nsec = UTIME_OMIT;
        times[1].tv_sec = static_cast<time_t>(stamp / 1'000'000'000);
        times[1].tv_nsec = static_cast<long>(stamp % 1'000'000'000);
        identity = ::futimens(descriptor, times) == 0 ? IdentityOfDescriptor(descriptor) : std::nullopt;
        if (identity && identity->changedNs != stamp) identity.reset();
    }
    if (identity && identity->size <= MOST_LIST_BYTES) {
        ListFile read{*found, *identity, std::string(static_cast<size_t>(identity->size), '\0')};
        size_t done = 0;
        while (done < read.bytes.size()) {
            ssize_t got = ::read(descriptor, read.bytes.data() + done, read.bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        char extra = 0;
        if (done == read.bytes.size() && ::read(descriptor, &extra, 1) == 0 &&
            IdentityOfDescriptor(descriptor) == identity)
            file = std::move(read);
    }
    ::close(descriptor);
    return file;
}

// For each of `names`, the number of the same name in `known`, or -1.
std::vector<int64_t> MatchNames(const std::vector<std::string_view>& names,
                                const std::vector<std::string_view>& known) {
    std::vector<int64_t> matches(names.size(), -1);
    auto increasing = [](const std::vector<std::string_view>& list) {
        for (size_t i = 1; i < list.size(); ++i)
            if (!(list[i - 1] < list[i])) return false;
        return true;
    };
    if (increasing(names) && increasing(known)) {
        size_t at = 0;
        for (size_t i = 0; i < names.size(); ++i) {
            while (at < known.size() && known[at] < names[i]) ++at;
            if (at < known.size() && known[at] == names[i]) matches[i] = static_cast<int64_t>(at++);
        }
        return matches;
    }
    std::unordered_map<std::string_view, size_t> byName;
    byName.reserve(known.size());
    for (size_t i = 0; i < known.size(); ++i) byName.emplace(known[i], i);
    for (size_t i = 0; i < names.size(); ++i)
        if (auto found = byName.find(names[i]); found != byName.end()) matches[i] = static_cast<int64_t>(found->second);
    return matches;
}

// What a survey would learn of `name` now: as CacheFolder learns it in the comparison.
Presence LookUp(int folder, std::string_view name) {
    thread_local std::string scratch;
    scratch.assign(name);
    struct stat status;
    if (::fstatat(folder, scratch.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Presence::Absent : Presence::Unknown;
    if (S_ISLNK(status.st_mode)) return Presence::Unknown;
    return S_ISREG(status.st_mode) ? Presence::Present : Presence::Absent;
}

} // namespace

void CacheIndexKeeper::Begin(const std::string& cachePath) {
    mKnown.clear();
    mCachePath = cachePath;
    mJournal = CacheJournal(); // the old watch ends before the new one starts
    mJournal = CacheJournal::Start(cachePath);
}

void CacheIndexKeeper::Know(std::string_view listName, const CacheIndex& index, const VersionList& entries) {
    Known known;
    known.listName = std::string(listName);
    known.text = entries.SharedText();
    known.names.reserve(entries.Size());
    for (const auto& entry : entries) known.names.push_back(entry.name);
    if (index.Size() == entries.Size()) known.presence = index.Presences();
    known.clean = entries.Clean();
    known.trusted = index.Trusted();
    mKnown.push_back(std::move(known));
}

void CacheIndexKeeper::Know(std::string_view listName, const CacheIndex& index,
                            std::shared_ptr<const std::string> text) {
    Known known;
    known.listName = std::string(listName);
    known.names = text != nullptr ? NamesOfCleanText(*text) : std::vector<std::string_view>();
    known.text = std::move(text);
    if (index.Size() == known.names.size()) known.presence = index.Presences();
    known.clean = true;
    known.trusted = index.Trusted();
    mKnown.push_back(std::move(known));
}

void CacheIndexKeeper::Know(std::string_view listName, const CacheIndex& index, const FileIdentity& list) {
    Known known;
    known.listName = std::string(listName);
    known.file = list;
    known.presence = index.Presences();
    known.clean = true; // a saved index is believed only for a clean list
    known.trusted = index.Trusted();
    mKnown.push_back(std::move(known));
}

const CacheIndexKeeper::Known* CacheIndexKeeper::Find(std::string_view listName) const {
    for (const Known& known : mKnown)
        if (known.listName == listName) return &known;
    return nullptr;
}

void CacheIndexKeeper::Seal(const std::vector<FinalList>& lists) {
    if (!mJournal.Watching()) return;
    bool believed = !mKnown.empty();
    for (const Known& known : mKnown) believed = believed && known.trusted;
    if (believed && !mJournal.SawAnything()) return;
    std::optional<CacheJournal::Sealed> sealed = mJournal.Seal();
    if (!sealed) return;
    std::string folderPath = mCachePath;
    while (!folderPath.empty() && folderPath.back() == '/') folderPath.pop_back();
    int folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return;
    std::optional<FileIdentity> opened = IdentityOfDescriptor(folder);
    if (opened && opened->device == sealed->folder.device && opened->inode == sealed->folder.inode)
        for (const FinalList& list : lists) SealList(list, *sealed, folder);
    ::close(folder);
}

void CacheIndexKeeper::SealList(const FinalList& list, const CacheJournal::Sealed& sealed, int folder) const {
    // The folder's stamp serves: it is far from any time a write could give the file.
    std::optional<ListFile> file = ReadListFile(list.path, sealed.folder.changedNs);
    if (!file) return;
    const Known* known = Find(list.listName);
    const std::vector<std::string_view>* names = nullptr;
    std::vector<std::string_view> remoteNames;
    std::vector<int64_t> priorOf; // for each name, its number in `known`, or -1; empty: the same numbers
    bool clean = false;
    std::vector<std::string_view> fileNames;
    if (known != nullptr && known->text != nullptr && *known->text == file->bytes) {
        names = &known->names;
        clean = known->clean;
    } else if (known != nullptr && known->file && known->trusted && *known->file == file->found &&
               file->found == file->identity) {
        // The very file the index was believed for, untouched and settled: its bytes are that index's text.
        fileNames = NamesOfCleanText(file->bytes);
        if (fileNames.size() != known->presence.size()) return;
        names = &fileNames;
        clean = known->clean;
    } else if (list.remote != nullptr && list.remote->Text() == file->bytes) {
        remoteNames.reserve(list.remote->Size());
        for (const auto& entry : *list.remote) remoteNames.push_back(entry.name);
        names = &remoteNames;
        clean = list.remote->Clean();
        priorOf = known != nullptr ? MatchNames(remoteNames, known->names) : std::vector<int64_t>(names->size(), -1);
    } else {
        return; // bytes the keeper has no entries for
    }

    std::vector<uint8_t> presence(names->size(), static_cast<uint8_t>(Presence::Unknown));
    for (size_t i = 0; i < names->size(); ++i) {
        std::string_view name = (*names)[i];
        // A name in a subfolder is always looked up by the comparison: the folder's times do not follow
        // changes below it.
        if (name.find('/') != std::string_view::npos) continue;
        int64_t prior = priorOf.empty() ? static_cast<int64_t>(i) : priorOf[i];
        Presence before = Presence::Unknown;
        if (known != nullptr && prior >= 0 && static_cast<size_t>(prior) < known->presence.size())
            before = static_cast<Presence>(known->presence[static_cast<size_t>(prior)]);
        if (before == Presence::Unknown || sealed.Touched(name)) before = LookUp(folder, name);
        presence[i] = static_cast<uint8_t>(before);
    }
    (void)CacheIndex::SaveSealed(mCachePath, list.listName, file->identity, names->size(), clean, sealed.folder,
                                 sealed.sealNs, presence);
}

} // namespace skiff::host
