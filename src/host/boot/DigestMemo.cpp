// The digest memo file: a magic, a record count, then per record the file's identity, its 32-character
// digest, the name's length and the name. Anything that does not parse exactly leaves the memo empty.
#include "host/boot/DigestMemo.h"

#include "host/boot/PartFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace skiff::host {

namespace {

constexpr char MAGIC[8] = {'S', 'K', 'D', 'G', 'S', 'T', '0', '1'};
constexpr size_t DIGEST_CHARS = 32;
// Names in version lists are at most this long; a longer length is damage.
constexpr uint32_t MAX_NAME = 4096;
// The cache's own file: anything larger is not one the host wrote.
constexpr off_t MAX_MEMO_BYTES = 64ll * 1024 * 1024;

// Copies the value's raw bytes and moves the view past them; memcpy because the position in the
// file need not be aligned for the type. Too few bytes left means false, with the view unmoved.
template <typename Value>
bool Take(std::string_view& bytes, Value& value) {
    if (bytes.size() < sizeof value) return false;
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return true;
}

bool Take(std::string_view& bytes, size_t size, std::string& into) {
    if (bytes.size() < size) return false;
    into.assign(bytes.data(), size);
    bytes.remove_prefix(size);
    return true;
}

// The counterpart of Take: it writes the in-memory bytes, so the layout of FileIdentity is part of
// the file format.
template <typename Value>
void Put(std::string& bytes, const Value& value) {
    bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// On false, `into` may hold partial data, which Load ignores. A file that shrinks after fstat ends
// in a read of 0 and fails.
bool ReadWhole(const std::string& path, std::string& into) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    struct stat status;
    bool read = ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size <= MAX_MEMO_BYTES;
    if (read) {
        into.resize(static_cast<size_t>(status.st_size));
        size_t at = 0;
        while (read && at < into.size()) {
            ssize_t got = ::read(descriptor, into.data() + at, into.size() - at);
            if (got < 0 && errno == EINTR) continue;
            read = got > 0;
            if (read) at += static_cast<size_t>(got);
        }
    }
    ::close(descriptor);
    return read;
}

bool Parse(std::string_view bytes, std::vector<DigestMemo::Record>& records) {
    char magic[sizeof MAGIC];
    uint64_t count = 0;
    if (!Take(bytes, magic) || std::memcmp(magic, MAGIC, sizeof MAGIC) != 0 || !Take(bytes, count)) return false;
    // Checked before reserve, so a damaged count cannot ask for more records than there are bytes
    // left.
    if (count > bytes.size()) return false; // every record takes far more than a byte
    records.reserve(static_cast<size_t>(count));
    for (uint64_t i = 0; i < count; ++i) {
        DigestMemo::Record record;
        uint32_t nameSize = 0;
        if (!Take(bytes, record.identity) || !Take(bytes, DIGEST_CHARS, record.digest) || !Take(bytes, nameSize) ||
            nameSize == 0 || nameSize > MAX_NAME || !Take(bytes, nameSize, record.name))
            return false;
        records.push_back(std::move(record));
    }
    // Trailing bytes count as damage as well. Records parsed before a failure stay in `records`;
    // Load clears them.
    return bytes.empty();
}

} // namespace

DigestMemo DigestMemo::Load(std::string path) {
    DigestMemo memo;
    memo.mPath = std::move(path);
    std::string bytes;
    if (ReadWhole(memo.mPath, bytes) && !Parse(bytes, memo.mRecords)) memo.mRecords.clear();
    memo.IndexNames();
    return memo;
}

// The keys are views of the names inside mRecords, so this must run after every change to that
// vector. Of records with the same name, emplace keeps the first.
void DigestMemo::IndexNames() {
    mByName.clear();
    mByName.reserve(mRecords.size());
    for (size_t i = 0; i < mRecords.size(); ++i) mByName.emplace(mRecords[i].name, i);
}

// The pointer refers into mRecords and is good only until Replace swaps the records or the memo
// goes away.
const std::string* DigestMemo::Find(std::string_view name, const FileIdentity& identity) const {
    auto found = mByName.find(name);
    if (found == mByName.end()) return nullptr;
    const Record& record = mRecords[found->second];
    return record.identity == identity ? &record.digest : nullptr;
}

// Both times must lie at least SETTLED_NS before the hashing began: with a start at SETTLED_NS +
// 100, a time of 100 passes and 101 does not.
bool DigestMemo::Settled(const FileIdentity& identity, int64_t hashStartNs) {
    return identity.statusNs + CacheIndex::SETTLED_NS <= hashStartNs &&
           identity.changedNs + CacheIndex::SETTLED_NS <= hashStartNs;
}

DigestMemo DigestMemo::Open(const std::string& cachePath, std::string_view listName) {
    std::string folder = cachePath;
    while (!folder.empty() && folder.back() == '/') folder.pop_back();
    // A path of slashes alone ends up empty here; the default memo has no path, so Save does
    // nothing. Otherwise "/d/cache/" with the list "main" gives "/d/cache.main.digests".
    if (folder.empty()) return DigestMemo();
    return Load(folder + "." + std::string(listName) + ".digests");
}

void DigestMemo::Replace(std::vector<Record> records) {
    // Drops what Parse would refuse, since one such record would make the whole saved file
    // unreadable. Save also relies on it, writing the digest without a length.
    std::erase_if(records, [](const Record& record) {
        return record.digest.size() != DIGEST_CHARS || record.name.empty() || record.name.size() > MAX_NAME;
    });
    // Compared position by position, so the same records in another order count as a change and
    // are written again. Equal records leave the index and mChanged alone.
    bool same = records.size() == mRecords.size();
    for (size_t i = 0; same && i < records.size(); ++i)
        same = records[i].name == mRecords[i].name && records[i].identity == mRecords[i].identity &&
               records[i].digest == mRecords[i].digest;
    if (same) return;
    mRecords = std::move(records);
    IndexNames();
    mChanged = true;
}

void DigestMemo::Save() const {
    if (!mChanged || mPath.empty()) return;
    std::string bytes;
    bytes.append(MAGIC, sizeof MAGIC);
    // Fields must be written in the order and with the widths Parse takes them: a 64-bit count,
    // then for each record identity, digest, 32-bit name length and name.
    Put(bytes, static_cast<uint64_t>(mRecords.size()));
    for (const Record& record : mRecords) {
        Put(bytes, record.identity);
        bytes += record.digest;
        Put(bytes, static_cast<uint32_t>(record.name.size()));
        bytes += record.name;
    }
    (void)WriteFileAtomically(mPath, std::string_view(bytes));
}

} // namespace skiff::host
