#pragma once
// The zip container of a bundle file, read through libzip with every entry read bounded: an entry must
// be stored or deflated, unencrypted, of exactly the size the caller expects, and decompression stops one
// byte past that size, so a decompression bomb costs no more than the size it admits to.

#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct zip;

namespace skiff::engine {

class BundleArchive {
public:
    [[nodiscard]] static Result<std::unique_ptr<BundleArchive>> OpenFile(const std::string& path);
    // The bytes are kept by the archive for its lifetime.
    [[nodiscard]] static Result<std::unique_ptr<BundleArchive>> OpenMemory(std::vector<uint8_t> bytes);
    ~BundleArchive();
    BundleArchive(const BundleArchive&) = delete;
    BundleArchive& operator=(const BundleArchive&) = delete;

    bool HasEntry(const std::string& name) const;
    // Checks the entry's directory record as ReadEntry would (presence, method, size) without reading it.
    [[nodiscard]] Result<void> CheckEntry(const std::string& name, uint64_t expectedSize) const;
    // The entry's bytes, which must be exactly expectedSize long (as its directory record must say too).
    [[nodiscard]] Result<std::vector<uint8_t>> ReadEntry(const std::string& name, uint64_t expectedSize) const;
    // The entry's bytes when they are at most `limit` long.
    [[nodiscard]] Result<std::vector<uint8_t>> ReadEntryUpTo(const std::string& name, uint64_t limit) const;

    // Only the Open functions make the key, so archives are always made through them.
    class Key {
        friend class BundleArchive;
        Key() = default;
    };
    BundleArchive(Key, zip* archive, std::vector<uint8_t> bytes);

private:
    // The entry's index and size once its directory record passed the checks.
    struct Checked {
        uint64_t index;
        uint64_t size;
    };
    [[nodiscard]] Result<Checked> Check(const std::string& name, uint64_t limit, bool exact) const;
    [[nodiscard]] Result<std::vector<uint8_t>> Read(const std::string& name, uint64_t limit, bool exact) const;

    zip* mArchive;
    std::vector<uint8_t> mBytes; // backing store of an archive opened from memory
};

} // namespace skiff::engine
