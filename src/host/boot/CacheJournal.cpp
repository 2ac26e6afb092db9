// The cache folder's journal: an inotify watch read on a thread of its own (so that a long download
// cannot overflow the kernel's queue), and the seal that stamps the folder once the host is done.
#include "host/boot/CacheJournal.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>

namespace skiff::host {

namespace {

// Past this many touched names the journal stops keeping them and counts every name as touched: the
// seal then looks every entry up again, which costs what a survey costs and keeps memory bounded.
constexpr size_t MOST_TOUCHED_NAMES = 65536;

// The stamps lie in the year after this moment (September 2001), far from any clock a device runs on;
// each seal takes a different one, so a stamp never matches an earlier seal's record.
constexpr int64_t STAMP_EPOCH_NS = 1'000'000'000LL * 1'000'000'000LL;
constexpr int64_t STAMP_SPAN_NS = 365LL * 24 * 3600 * 1'000'000'000LL;

constexpr uint32_t WATCHED_EVENTS =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
// Events after which the journal no longer knows the folder.
constexpr uint32_t LOST_TRACK = IN_Q_OVERFLOW | IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF;

// File systems whose every change of a folder's entries goes through this kernel, so the watch sees it,
// and which keep a folder's times to the nanosecond. Network file systems are left out: another
// machine's change raises no event here.
bool WatchableFileSystem(int descriptor) {
    struct statfs status;
    if (::fstatfs(descriptor, &status) != 0) return false;
    switch (static_cast<unsigned long>(status.f_type)) {
    case EXT4_SUPER_MAGIC: // also ext2 and ext3
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC: return true;
    default: return false;
    }
}

class Descriptor {
public:
    explicit Descriptor(int value = -1) : mValue(value) {}
    ~Descriptor() {
        if (mValue >= 0) ::close(mValue);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return mValue; }
    bool Valid() const { return mValue >= 0; }
    void Reset(int value) {
        if (mValue >= 0) ::close(mValue);
        mValue = value;
    }

private:
    int mValue;
};

} // namespace

struct CacheJournal::Impl {
    std::string path; // the folder, without its final "/"
    Descriptor folder;
    Descriptor watch;
    Descriptor wake; // an eventfd that tells the reader to stop
    FileIdentity startFolder;
    std::thread reader;

    std::mutex mutex;
    decltype(Sealed::touched) touched;
    bool everything = false;
    bool lost = false;

    ~Impl() { StopReader(); }

    void StopReader() {
        if (!reader.joinable()) return;
        uint64_t one = 1;
        while (::write(wake.Get(), &one, sizeof one) < 0 && errno == EINTR) {}
        reader.join();
    }

    // Reads what the kernel has queued, without waiting. False when the descriptor failed. Reading and
    // recording happen under one lock, so a caller that drains finds every event that was queued before
    // it, even one the reader thread had already taken from the kernel.
    bool Drain() {
        alignas(inotify_event) char buffer[16384];
        std::lock_guard lock(mutex);
        while (true) {
            ssize_t got = ::read(watch.Get(), buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errno == EAGAIN;
            if (got == 0) return false;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if ((event->mask & LOST_TRACK) != 0) lost = true;
                if (event->len == 0 || everything) continue;
                touched.emplace(event->name); // the kernel pads the name with zero bytes
                if (touched.size() > MOST_TOUCHED_NAMES) {
                    everything = true;
                    touched.clear();
                }
            }
        }
    }

    void Read() {
        pollfd waits[2] = {{watch.Get(), POLLIN, 0}, {wake.Get(), POLLIN, 0}};
        while (true) {
            int ready = ::poll(waits, 2, -1);
            if (ready < 0 && errno == EINTR) continue;
            if (ready < 0 || (waits[1].revents & POLLIN) != 0) return;
            if ((waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 || !Drain()) {
                std::lock_guard lock(mutex);
                lost = true;
                return;
            }
        }
    }
};

CacheJournal::CacheJournal() = default;
CacheJournal::~CacheJournal() = default;
CacheJournal::CacheJournal(CacheJournal&&) noexcept = default;
CacheJournal& CacheJournal::operator=(CacheJournal&&) noexcept = default;

CacheJournal CacheJournal::Start(const std::string& cachePath) {
    CacheJournal journal;
    std::string path = cachePath;
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (path.empty()) return journal;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->folder.Reset(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!impl->folder.Valid() || !WatchableFileSystem(impl->folder.Get())) return journal;
    std::optional<FileIdentity> identity = IdentityOfDescriptor(impl->folder.Get());
    if (!identity) return journal;
    impl->startFolder = *identity;
    impl->watch.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    impl->wake.Reset(::eventfd(0, EFD_CLOEXEC));
    if (!impl->watch.Valid() || !impl->wake.Valid()) return journal;
    // The watch is on the path; it must have reached the folder that is open here.
    if (::inotify_add_watch(impl->watch.Get(), path.c_str(), WATCHED_EVENTS) < 0) return journal;
    std::optional<FileIdentity> watched = IdentityOfPath(path);
    if (!watched || watched->device != identity->device || watched->inode != identity->inode) return journal;
    impl->reader = std::thread([raw = impl.get()] { raw->Read(); });
    journal.mImpl = std::move(impl);
    return journal;
}

bool CacheJournal::Watching() const { return mImpl != nullptr; }

bool CacheJournal::SawAnything() const {
    if (!mImpl) return false;
    // Every change that ended before this call has its event queued by now.
    if (!mImpl->Drain()) return true;
    std::lock_guard lock(mImpl->mutex);
    return mImpl->lost || mImpl->everything || !mImpl->touched.empty();
}

std::optional<CacheJournal::Sealed> CacheJournal::Seal() {
    if (!mImpl) return std::nullopt;
    std::unique_ptr<Impl> impl = std::move(mImpl);
    const int folder = impl->folder.Get();

    const int64_t stamp = STAMP_EPOCH_NS + RealTimeNs() % STAMP_SPAN_NS;
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(stamp / 1'000'000'000);
    times[1].tv_nsec = static_cast<long>(stamp % 1'000'000'000);
    if (::futimens(folder, times) != 0) return std::nullopt;
    std::optional<FileIdentity> sealed = IdentityOfDescriptor(folder);
    // NOTE: every change of the folder's entries raises its event while it holds the folder's lock, and
    // setting the times above took that lock too; so every change made before the stamp is queued by
    // now, and every change made after it has moved the modification time off the stamp.
    if (!sealed || sealed->changedNs != stamp || sealed->statusNs < STAMP_EPOCH_NS + 2 * STAMP_SPAN_NS)
        return std::nullopt;
    // The path must still lead to the watched folder, or the next check would look at another one.
    std::optional<FileIdentity> atPath = IdentityOfPath(impl->path);
    if (!atPath || *atPath != *sealed || sealed->device != impl->startFolder.device ||
        sealed->inode != impl->startFolder.inode)
        return std::nullopt;

    impl->StopReader();
    if (!impl->Drain()) return std::nullopt;
    Sealed result;
    {
        std::lock_guard lock(impl->mutex);
        if (impl->lost) return std::nullopt;
        result.touched = std::move(impl->touched);
        result.everything = impl->everything;
    }
    result.folder = *sealed;
    result.sealNs = RealTimeNs();
    return result;
}

} // namespace skiff::host
