// The cache index file: a fixed header (what it was taken from and when) and one presence byte per
// entry of the cached list, written atomically beside the cache folder (inside it, writing the index
// would itself change the folder).
#include "host/boot/CacheIndex.h"

#include "host/boot/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace skiff::host {

namespace {

constexpr char MAGIC[8] = {'S', 'K', 'C', 'I', 'D', 'X', '0', '2'};

constexpr uint64_t CLEAN_LIST = 1;
constexpr uint64_t SORTED_LIST = 2;

struct Header {
    char magic[8];
    FileIdentity list;
    FileIdentity folder;
    int64_t surveyNs;
    uint64_t entries;
    uint64_t flags; // CLEAN_LIST, SORTED_LIST
};

int64_t Nanoseconds(const timespec& time) { return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

} // namespace

FileIdentity IdentityOfStatus(const struct stat& status) {
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(status.st_dev);
    identity.inode = static_cast<uint64_t>(status.st_ino);
    identity.size = static_cast<uint64_t>(status.st_size);
    identity.changedNs = Nanoseconds(status.st_mtim);
    identity.statusNs = Nanoseconds(status.st_ctim);
    return identity;
}

int64_t RealTimeNs() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return Nanoseconds(now);
}

namespace {

// The folder without its final "/"; empty when there is no folder to name (the current or root one).
std::string FolderOf(const std::string& cachePath) {
    std::string folder = cachePath;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    return folder;
}

bool ReadAll(int descriptor, void* into, size_t size) {
    auto* cursor = static_cast<char*>(into);
    while (size > 0) {
        ssize_t got = ::read(descriptor, cursor, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        cursor += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Loads the presence bytes of a saved index when it describes `list` and `folder` as they are now, for
// `entries` entries (or, when not given, for as many as it holds, which it must say are a clean list's).
bool LoadSaved(const std::string& path, const FileIdentity& list, const FileIdentity& folder,
               std::optional<size_t> entries, std::vector<uint8_t>& presence, Header* loadedHeader = nullptr) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    Header header{};
    bool loaded = ReadAll(descriptor, &header, sizeof header) && std::memcmp(header.magic, MAGIC, sizeof MAGIC) == 0 &&
                  header.list == list && header.folder == folder &&
                  (entries ? header.entries == *entries : (header.flags & CLEAN_LIST) != 0) &&
                  header.entries <= list.size && header.folder.changedNs + CacheIndex::SETTLED_NS <= header.surveyNs &&
                  header.folder.statusNs <= header.surveyNs;
    if (loaded && loadedHeader != nullptr) *loadedHeader = header;
    if (loaded) {
        presence.assign(static_cast<size_t>(header.entries), 0);
        char extra = 0;
        loaded = ReadAll(descriptor, presence.data(), presence.size()) && ::read(descriptor, &extra, 1) == 0;
    }
    ::close(descriptor);
    return loaded;
}

constexpr uint64_t VOUCHED = CLEAN_LIST | SORTED_LIST;

// True when the list file had not changed for SETTLED_NS at `timeNs`: any later edit moves its times.
bool ListSettled(const FileIdentity& list, int64_t timeNs) {
    return list.changedNs + CacheIndex::SETTLED_NS <= timeNs && list.statusNs + CacheIndex::SETTLED_NS <= timeNs;
}

} // namespace

std::optional<FileIdentity> IdentityOfDescriptor(int descriptor) {
    struct stat status;
    if (::fstat(descriptor, &status) != 0) return std::nullopt;
    return IdentityOfStatus(status);
}

std::optional<FileIdentity> IdentityOfPath(const std::string& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) return std::nullopt;
    return IdentityOfStatus(status);
}

CacheIndex CacheIndex::Open(const std::string& cachePath, std::string_view listName, const FileIdentity& list,
                            size_t entries, bool cleanList, bool sortedList) {
    CacheIndex index;
    std::string folder = FolderOf(cachePath);
    if (folder.empty()) return index;
    // The time first: a change made after it but before the stat below shows up as a newer folder.
    int64_t now = RealTimeNs();
    std::optional<FileIdentity> folderNow = IdentityOfPath(folder);
    if (!folderNow) return index;
    index.mPath = folder + "." + std::string(listName) + ".index";
    index.mList = list;
    index.mFolder = *folderNow;
    index.mSurveyNs = now;
    index.mCleanList = cleanList;
    index.mSortedList = sortedList;
    Header saved{};
    if (LoadSaved(index.mPath, list, *folderNow, entries, index.mPresence, &saved)) {
        index.mTrusted = true;
        // A list written just before the index was taken could not be vouched for then. Its entries are
        // still those of this decoding, its presence bytes still hold (the folder is as recorded), and it
        // has settled since: taken now, the index would vouch for it, so it is written again saying so.
        const bool vouched = (saved.flags & VOUCHED) == VOUCHED && ListSettled(list, saved.surveyNs);
        index.mVouchLater = cleanList && sortedList && !vouched && ListSettled(list, now);
        return index;
    }
    index.mPresence.assign(entries, 0);
    index.mRecording = true;
    return index;
}

CacheIndex CacheIndex::OpenSaved(const std::string& cachePath, std::string_view listName, const FileIdentity& list) {
    CacheIndex index;
    std::string folder = FolderOf(cachePath);
    if (folder.empty()) return index;
    std::optional<FileIdentity> folderNow = IdentityOfPath(folder);
    if (!folderNow) return index;
    std::string path = folder + "." + std::string(listName) + ".index";
    if (LoadSaved(path, list, *folderNow, std::nullopt, index.mPresence)) {
        index.mTrusted = true;
    } else {
        index.mPresence.clear();
    }
    return index;
}

std::optional<size_t> CacheIndex::VouchedEntries(const std::string& cachePath, std::string_view listName,
                                                 const FileIdentity& list) {
    std::string folder = FolderOf(cachePath);
    if (folder.empty()) return std::nullopt;
    int descriptor = ::open((folder + "." + std::string(listName) + ".index").c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return std::nullopt;
    Header header{};
    bool read = ReadAll(descriptor, &header, sizeof header);
    ::close(descriptor);
    if (!read || std::memcmp(header.magic, MAGIC, sizeof MAGIC) != 0 || !(header.list == list) ||
        (header.flags & VOUCHED) != VOUCHED || header.entries > list.size || !ListSettled(header.list, header.surveyNs))
        return std::nullopt;
    return static_cast<size_t>(header.entries);
}

namespace {

bool WriteIndex(const std::string& path, const FileIdentity& list, const FileIdentity& folder, int64_t surveyNs,
                const std::vector<uint8_t>& presence, bool cleanList, bool sortedList) {
    Header header{};
    std::memcpy(header.magic, MAGIC, sizeof MAGIC);
    header.list = list;
    header.folder = folder;
    header.surveyNs = surveyNs;
    header.entries = presence.size();
    header.flags = (cleanList ? CLEAN_LIST : 0) | (sortedList ? SORTED_LIST : 0);
    std::vector<uint8_t> bytes(sizeof header + presence.size());
    std::memcpy(bytes.data(), &header, sizeof header);
    if (!presence.empty()) std::memcpy(bytes.data() + sizeof header, presence.data(), presence.size());
    return WriteFileAtomically(path, std::span<const uint8_t>(bytes)).Ok();
}

} // namespace

void CacheIndex::Save() const {
    if (!(mRecording || mVouchLater) || mFolder.changedNs + SETTLED_NS > mSurveyNs || mFolder.statusNs > mSurveyNs)
        return;
    (void)WriteIndex(mPath, mList, mFolder, mSurveyNs, mPresence, mCleanList, mSortedList);
}

bool CacheIndex::SaveSealed(const std::string& cachePath, std::string_view listName, const FileIdentity& list,
                            size_t entries, bool cleanList, const FileIdentity& folder, int64_t sealNs,
                            const std::vector<uint8_t>& presence) {
    std::string folderPath = FolderOf(cachePath);
    if (folderPath.empty() || presence.size() != entries || folder.changedNs + SETTLED_NS > sealNs ||
        folder.statusNs > sealNs)
        return false;
    // Whether the list is in name order is not known here: the index does not vouch for its decoding until a
    // check has decoded it (see Open).
    return WriteIndex(folderPath + "." + std::string(listName) + ".index", list, folder, sealNs, presence, cleanList,
                      false);
}

} // namespace skiff::host
