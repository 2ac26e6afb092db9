// Fuzz target: any bytes unpacked as a zip archive into a folder of its own; nothing may appear outside
// that folder, and no ".part" file may be left inside it.
#include "engine/io/Log.h"
#include "host/boot/Zip.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// One scratch folder per process: "<scratch>/dest" receives the archive; the scratch folder must hold
// nothing else afterwards.
const fs::path& Scratch() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "skiff-fuzz-unzip-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Scratch(), ignored);
        });
        return fs::path(buffer.data());
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        skiff::engine::Log::SetStandardErrorEnabled(false);
        return true;
    }();
    (void)quiet;
    const fs::path destination = Scratch() / "dest";
    std::error_code error;
    fs::create_directories(destination, error);
    float last = -1;
    auto result = skiff::host::Zip::UnZipDirectory(
        std::vector<uint8_t>(data, data + size), destination.string() + "/",
        [&](float progress) {
            if (progress < last || progress < 0 || progress > 1) __builtin_trap();
            last = progress;
        },
        2048);
    (void)result;
    for (const auto& entry : fs::directory_iterator(Scratch()))
        if (entry.path() != destination) __builtin_trap();
    for (const auto& entry : fs::recursive_directory_iterator(destination))
        if (entry.path().extension() == ".part") __builtin_trap();
    fs::remove_all(destination, error);
    return 0;
}
