// Files written through a ".part" file and a rename.
#include "host/boot/PartFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace skiff::host {

namespace fs = std::filesystem;

namespace {

// Reads errno, so it has to run before any cleanup call that could overwrite the code of the
// failure being reported.
std::string SystemError(std::string_view what, const fs::path& path) {
    return std::string(what) + " '" + path.string() + "': " + std::strerror(errno);
}

// Built piece by piece: GCC 12 warns wrongly about "'" + text at -O3.
engine::Error NotOpen(const fs::path& part) {
    std::string message = "'";
    message += part.string();
    message += "' is not open";
    return engine::MakeError(std::move(message));
}

} // namespace

engine::Result<PartFile> PartFile::Create(fs::path target) {
    std::error_code error;
    if (target.has_parent_path()) {
        fs::create_directories(target.parent_path(), error);
        if (error)
            return engine::MakeError("cannot create the folder of '" + target.string() + "': " + error.message());
    }
    // The suffix is appended to the whole name, so "a/b.txt" is written as "a/b.txt.part". Staying
    // in the target's folder keeps both names on one file system, which rename needs.
    fs::path part(target.string() + ".part");
    // O_TRUNC empties a part file left by an interrupted run, so old bytes can't trail behind a
    // shorter new content.
    int descriptor = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) return engine::MakeError(SystemError("cannot create", part));
    return PartFile(std::move(target), std::move(part), descriptor);
}

PartFile::PartFile(fs::path target, fs::path part, int descriptor)
    : mTarget(std::move(target)), mPart(std::move(part)), mDescriptor(descriptor) {}

// The source is left with descriptor -1, so its destructor neither closes the file nor removes the
// part file that now belongs to this object.
PartFile::PartFile(PartFile&& other) noexcept
    : mTarget(std::move(other.mTarget)), mPart(std::move(other.mPart)),
      mDescriptor(std::exchange(other.mDescriptor, -1)) {}

PartFile& PartFile::operator=(PartFile&& other) noexcept {
    // Without this check, a self-assignment would discard the very file it is meant to keep.
    if (this != &other) {
        Discard();
        mTarget = std::move(other.mTarget);
        mPart = std::move(other.mPart);
        mDescriptor = std::exchange(other.mDescriptor, -1);
    }
    return *this;
}

PartFile::~PartFile() { Discard(); }

// A descriptor of 0 or more means the part file is still this object's to remove. After a commit
// or a move it is -1 and nothing happens here.
void PartFile::Discard() {
    if (mDescriptor < 0) return;
    ::close(mDescriptor);
    mDescriptor = -1;
    std::error_code ignored;
    fs::remove(mPart, ignored);
}

engine::Result<void> PartFile::Write(std::span<const uint8_t> bytes) {
    if (mDescriptor < 0) return NotOpen(mPart);
    // One write may take fewer bytes than offered: if 4 of 10 are taken, the next round offers the
    // remaining 6.
    while (!bytes.empty()) {
        ssize_t written = ::write(mDescriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return engine::MakeError(SystemError("cannot write", mPart));
        }
        bytes = bytes.subspan(static_cast<size_t>(written));
    }
    return {};
}

engine::Result<void> PartFile::Commit(Durability durability) {
    if (mDescriptor < 0) return NotOpen(mPart);
    // The bytes must reach the disk before the rename, or a power cut could leave the target's
    // name on incomplete content.
    if (durability == Durability::Flushed && ::fsync(mDescriptor) != 0) {
        auto failure = engine::MakeError(SystemError("cannot flush", mPart));
        Discard();
        return failure;
    }
    // Ownership ends before the close, so the destructor can't close the same descriptor number
    // again. Discard does nothing from here on, which is why the failure branches below remove the
    // part file themselves.
    int descriptor = std::exchange(mDescriptor, -1);
    if (::close(descriptor) != 0) {
        auto failure = engine::MakeError(SystemError("cannot close", mPart));
        std::error_code ignored;
        fs::remove(mPart, ignored);
        return failure;
    }
    // Replaces an existing target in one step: whoever opens it gets the old content or the new,
    // never a mixture.
    if (::rename(mPart.c_str(), mTarget.c_str()) != 0) {
        auto failure = engine::MakeError(SystemError("cannot rename", mPart));
        std::error_code ignored;
        fs::remove(mPart, ignored);
        return failure;
    }
    if (durability == Durability::Flushed && mTarget.has_parent_path()) {
        // The rename itself lives in the folder; flush that too, or a power cut may bring the old name back.
        int folder = ::open(mTarget.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
            ::fsync(folder);
            ::close(folder);
        }
    }
    return {};
}

engine::Result<void> WriteFileAtomically(const fs::path& target, std::span<const uint8_t> bytes,
                                         Durability durability) {
    auto file = SKIFF_TRY(PartFile::Create(target));
    // A failed write returns here, and the destructor of `file` removes the part file while the
    // target stays as it was.
    SKIFF_TRY(file.Write(bytes));
    return file.Commit(durability);
}

engine::Result<void> WriteFileAtomically(const fs::path& target, std::string_view text, Durability durability) {
    return WriteFileAtomically(
        target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), durability);
}

} // namespace skiff::host
