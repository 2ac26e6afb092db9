// Bounded reading of bundle zip entries through libzip.
#include "engine/assets/BundleArchive.h"

#include <zip.h>

#include <algorithm>
#include <string>

namespace skiff::engine {

namespace {

// Deflate cannot expand data by more than about 1032 to 1; a directory record that claims more is lying.
constexpr uint64_t MAX_DEFLATE_RATIO = 1032;
// Honest entries up to this size are read into one allocation; bigger ones grow as their data arrives.
constexpr uint64_t INITIAL_RESERVE = 16u * 1024 * 1024;
constexpr size_t READ_CHUNK = 1u << 20;

std::string ErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

} // namespace

BundleArchive::BundleArchive(Key, zip* archive, std::vector<uint8_t> bytes)
    : mArchive(archive), mBytes(std::move(bytes)) {}

BundleArchive::~BundleArchive() { zip_discard(mArchive); }

Result<std::unique_ptr<BundleArchive>> BundleArchive::OpenFile(const std::string& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) return MakeError("cannot open as a zip archive: " + ErrorText(code));
    // libzip takes an empty file for an empty archive; neither is a bundle.
    if (zip_get_num_entries(archive, 0) <= 0) {
        zip_discard(archive);
        return MakeError("cannot open as a zip archive: no entries (an empty file?)");
    }
    return std::make_unique<BundleArchive>(Key{}, archive, std::vector<uint8_t>{});
}

Result<std::unique_ptr<BundleArchive>> BundleArchive::OpenMemory(std::vector<uint8_t> bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The vector's buffer does not move when the vector itself is moved into the archive object below.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return MakeError("cannot read the bytes: " + text);
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        zip_source_free(source);
        return MakeError("cannot open as a zip archive: " + text);
    }
    zip_error_fini(&error);
    if (zip_get_num_entries(archive, 0) <= 0) {
        zip_discard(archive);
        return MakeError("cannot open as a zip archive: no entries (an empty file?)");
    }
    return std::make_unique<BundleArchive>(Key{}, archive, std::move(bytes));
}

bool BundleArchive::HasEntry(const std::string& name) const { return zip_name_locate(mArchive, name.c_str(), 0) >= 0; }

Result<std::vector<uint8_t>> BundleArchive::ReadEntry(const std::string& name, uint64_t expectedSize) const {
    return Read(name, expectedSize, true);
}

Result<std::vector<uint8_t>> BundleArchive::ReadEntryUpTo(const std::string& name, uint64_t limit) const {
    return Read(name, limit, false);
}

Result<void> BundleArchive::CheckEntry(const std::string& name, uint64_t expectedSize) const {
    SKIFF_TRY(Check(name, expectedSize, true));
    return {};
}

Result<BundleArchive::Checked> BundleArchive::Check(const std::string& name, uint64_t limit, bool exact) const {
    auto fail = [&](const std::string& what) { return MakeError("entry '" + name + "': " + what); };
    zip_int64_t index = zip_name_locate(mArchive, name.c_str(), 0);
    if (index < 0) return fail("missing from the archive");
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(mArchive, static_cast<zip_uint64_t>(index), 0, &stat) != 0) {
        return fail(std::string("unreadable directory record: ") + zip_strerror(mArchive));
    }
    constexpr zip_uint64_t NEEDED =
        ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    if ((stat.valid & NEEDED) != NEEDED) return fail("incomplete directory record");
    if (stat.encryption_method != ZIP_EM_NONE) return fail("encrypted entries are not supported");
    if (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE) {
        return fail("compression method " + std::to_string(stat.comp_method) +
                    " is not supported (stored or deflate only)");
    }
    if (exact && stat.size != limit) {
        return fail("holds " + std::to_string(stat.size) + " bytes, the bundle description says " +
                    std::to_string(limit));
    }
    if (!exact && stat.size > limit) {
        return fail(std::to_string(stat.size) + " bytes, more than the limit of " + std::to_string(limit));
    }
    if (stat.comp_method == ZIP_CM_STORE && stat.comp_size != stat.size) {
        return fail("stored entry with a compressed size different from its size");
    }
    if (stat.comp_method == ZIP_CM_DEFLATE && stat.size / MAX_DEFLATE_RATIO > stat.comp_size + 1) {
        return fail("claims " + std::to_string(stat.size) + " bytes from " + std::to_string(stat.comp_size) +
                    " compressed, more than deflate can produce");
    }
    return Checked{static_cast<uint64_t>(index), stat.size};
}

Result<std::vector<uint8_t>> BundleArchive::Read(const std::string& name, uint64_t limit, bool exact) const {
    auto fail = [&](const std::string& what) { return MakeError("entry '" + name + "': " + what); };
    auto checked = SKIFF_TRY(Check(name, limit, exact));
    uint64_t index = checked.index;

    std::unique_ptr<zip_file_t, EntryCloser> file(zip_fopen_index(mArchive, static_cast<zip_uint64_t>(index), 0));
    if (file == nullptr) return fail(std::string("cannot open: ") + zip_strerror(mArchive));
    // Memory follows the data actually produced: a record that lies about a big size costs only what the
    // entry really inflates to (itself capped by that size), not an allocation of the claimed size.
    const uint64_t size = checked.size;
    std::vector<uint8_t> bytes;
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(size, INITIAL_RESERVE)));
    while (bytes.size() < size) {
        size_t done = bytes.size();
        size_t chunk = static_cast<size_t>(std::min<uint64_t>(size - done, std::max<size_t>(done, READ_CHUNK)));
        bytes.resize(done + chunk);
        zip_int64_t got = zip_fread(file.get(), bytes.data() + done, chunk);
        if (got < 0) return fail(std::string("corrupt data: ") + zip_file_strerror(file.get()));
        bytes.resize(done + static_cast<size_t>(got));
        if (got == 0) return fail("ends after " + std::to_string(done) + " of " + std::to_string(size) + " bytes");
    }
    // One more read must find the end: it proves the data is no longer than declared, and it is the read
    // at which libzip checks the CRC.
    uint8_t extra = 0;
    zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0) return fail(std::string("corrupt data: ") + zip_file_strerror(file.get()));
    if (more > 0) return fail("holds more bytes than its directory record says");
    return bytes;
}

} // namespace skiff::engine
