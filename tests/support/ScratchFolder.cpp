// Temporary folders for tests, made with mkdtemp so parallel test processes never share one.
#include "support/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace skiff::test {

// Makes a uniquely named folder on construction and deletes the whole tree on destruction; Write
// and Read take paths relative to it. Write throws on failure, while Read gives an empty string,
// so a missing file and an empty one look alike to the caller.
ScratchFolder::ScratchFolder() {
    auto base = std::filesystem::temp_directory_path() / "skiff-test-XXXXXX";
    std::string pattern = base.string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy of
    // the pattern.
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    mPath = buffer.data();
}

ScratchFolder::~ScratchFolder() {
    // Taking an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(mPath, ignored);
}

std::filesystem::path ScratchFolder::Write(std::string_view relative, std::string_view bytes) const {
    auto path = *this / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
    return path;
}

std::string ScratchFolder::Read(std::string_view relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    if (!in) return {};
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace skiff::test
