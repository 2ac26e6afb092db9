#pragma once
// A fresh temporary folder for one test, removed with everything in it when the test is done.

#include <filesystem>
#include <string>
#include <string_view>

namespace skiff::test {

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(std::string_view relative) const { return mPath / std::string(relative); }

    // Writes a file below the folder, creating its folders; returns its full path.
    std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
    // The whole file, or an empty string when it cannot be read.
    std::string Read(std::string_view relative) const;

private:
    std::filesystem::path mPath;
};

} // namespace skiff::test
