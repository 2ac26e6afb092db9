#pragma once
// Writing a file so that a crash never leaves it half written: the bytes go to "<target>.part", which
// is renamed over the target only once all of them are written. A reader sees the old file or the new
// one, never a mixture.

#include "engine/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace skiff::host {

// Whether Commit also flushes the bytes to the disk before the rename (for commit points such as the
// cached version lists, which must survive a power cut), or leaves that to the system.
enum class Durability { Default, Flushed };

class PartFile {
public:
    // Creates the target's folders and opens "<target>.part" (replacing an old one).
    [[nodiscard]] static engine::Result<PartFile> Create(std::filesystem::path target);

    PartFile(PartFile&& other) noexcept;
    PartFile& operator=(PartFile&& other) noexcept;
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;
    // Removes the .part file unless Commit succeeded.
    ~PartFile();

    [[nodiscard]] engine::Result<void> Write(std::span<const uint8_t> bytes);
    // Closes the .part file and renames it over the target. On failure the target is unchanged.
    [[nodiscard]] engine::Result<void> Commit(Durability durability = Durability::Default);

    const std::filesystem::path& Target() const { return mTarget; }

private:
    PartFile(std::filesystem::path target, std::filesystem::path part, int descriptor);
    void Discard();

    std::filesystem::path mTarget;
    std::filesystem::path mPart;
    int mDescriptor = -1;
};

// The whole file at once through PartFile.
[[nodiscard]] engine::Result<void> WriteFileAtomically(const std::filesystem::path& target,
                                                       std::span<const uint8_t> bytes,
                                                       Durability durability = Durability::Default);
[[nodiscard]] engine::Result<void> WriteFileAtomically(const std::filesystem::path& target, std::string_view text,
                                                       Durability durability = Durability::Default);

} // namespace skiff::host
