#pragma once
// Listing the files of a folder tree for the content tools: every regular file below the root, with its
// path relative to the root written with "/", sorted byte by byte so that every run sees the same order.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace skiff::tools {

struct TreeFile {
    std::string path; // relative to the root, "/" between segments
    std::filesystem::path fullPath;
    uint64_t size = 0;
};

struct TreeListing {
    std::vector<TreeFile> files;     // sorted by path
    std::vector<std::string> errors; // folders that cannot be read, special files, links to folders
};

// Symbolic links to files inside the tree are listed as the files they lead to; links that lead out of
// the tree and links to folders are not followed and are reported, as are sockets, pipes and devices
// (reading a pipe would wait forever).
TreeListing ListFileTree(const std::filesystem::path& root);

// The whole file; false with `error` set when it cannot be read or is larger than `maxBytes`.
bool ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes, std::vector<uint8_t>& bytes,
                   std::string& error);

// Writes beside the target first and renames it over the target once complete, so an interrupted run
// never leaves a half-written file under the real name.
bool WriteFileAtomically(const std::filesystem::path& path, const std::string& content, std::string& error);

// True when `inner` is `outer` or lies inside it (both made absolute and normalised, links resolved
// where they exist).
bool IsSameOrInside(const std::filesystem::path& inner, const std::filesystem::path& outer);

} // namespace skiff::tools
