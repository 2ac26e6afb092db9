#pragma once
// Builds real zip archives in memory with libzip, for tests of everything that reads them (the zip
// reader, first-run extraction, bundles). Names are written exactly as given, unsafe ones included.

#include <cstdint>
#include <string>
#include <vector>

namespace skiff::test {

struct ZipBuilderEntry {
    std::string name; // a name ending in '/' is stored as a folder
    std::string content;
    bool compress = true; // deflate, or store as is
};

// The archive's bytes; throws std::runtime_error when libzip refuses something.
std::vector<uint8_t> BuildZip(const std::vector<ZipBuilderEntry>& entries);

} // namespace skiff::test
