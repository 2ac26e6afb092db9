#pragma once
// Small helpers for tests that write and read real files (the folder itself is a ScratchFolder).

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::testing {

// Writes a file, making its folders.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);

} // namespace skiff::testing
