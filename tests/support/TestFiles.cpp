// File writing and reading for tests.
#include "support/TestFiles.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace skiff::testing {

// Writes and reads whole files in binary mode, so line endings and zero bytes come through
// unchanged. Both WriteFile forms replace an existing file, the text one by passing its bytes to
// the other. Failures to open throw, so a test stops there.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteFile(const std::filesystem::path& path, std::string_view text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file throws here, so an empty result means the file was read as empty.
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace skiff::testing
