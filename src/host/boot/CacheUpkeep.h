#pragma once
// Keeping the resource cache trustworthy across crashes: removing the temporary files an interrupted
// run left, making downloaded files durable before a list vouches for them, the free space a download
// needs, and cached lists that stop vouching for entries about to be replaced.

#include "engine/base/Result.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace skiff::host {

// True for the names of the temporary files the host writes beside cache files (".part", ".download").
bool IsTemporaryCacheName(std::string_view name);

// Removes every temporary file below `cache` for which `isListed(relative name)` is false (a listed
// file keeps its name whatever it ends in). Returns how many were removed; unreadable folders are skipped.
size_t SweepTemporaryFiles(const std::filesystem::path& cache, const std::function<bool(std::string_view)>& isListed);

// Flushes the file system holding `folder` to the disk, so that every file written there so far
// survives a power cut before whatever is written next.
[[nodiscard]] engine::Result<void> SyncFileSystemOf(const std::filesystem::path& folder);

// Bytes an unprivileged process may still write below `folder`; empty when it cannot be told.
std::optional<uint64_t> FreeBytesOf(const std::filesystem::path& folder);

// The lines of a version list text whose name (first field) `drop` refuses, taken out; every other
// line stays as it was.
std::string ListTextWithout(std::string_view text, const std::function<bool(std::string_view)>& drop);

} // namespace skiff::host
