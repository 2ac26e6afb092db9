#pragma once
// A temporary folder for tests that write real files, removed with everything in it when the object
// goes, and small helpers to fill it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::testing {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(std::string_view relative) const { return mPath / relative; }

private:
    std::filesystem::path mPath;
};

// Writes a file, making its folders.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
void WriteFile(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);

} // namespace skiff::testing
