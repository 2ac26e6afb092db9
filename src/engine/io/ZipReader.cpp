// Zip archives through libzip, read-only, with outside names checked and entry sizes capped.
#include "engine/io/ZipReader.h"

#include "engine/io/Log.h"
#include "engine/io/SafePath.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>

namespace skiff::engine {

namespace {

// Opens a zip archive from memory or from a path, lists its entries once, and then reads entry
// contents on request. Both ways of opening end in the same listing step, which normalises names,
// sets unsafe ones aside and records each entry's archive position for later reads. The readers
// treat the declared size as a promise: data that runs longer or shorter is an error. Failures
// come back as Result errors carrying libzip's own text where it has one.
std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

// zip_open reports a bare code, so a temporary error object is built to get its text. The text is
// copied before the object is finalised, since libzip may keep the string inside it.
std::string OpenErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Closes an opened entry on every return path, including the early error returns of the read
// methods.
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// The consistency flag makes libzip compare its headers while opening, so an archive that
// contradicts itself fails there and not at a later read.
constexpr int OPEN_FLAGS = ZIP_RDONLY | ZIP_CHECKCONS;

} // namespace

// Discarding frees the archive and its source without writing anything back, which suits a reader
// that makes no changes.
void ZipReader::ArchiveCloser::operator()(zip* archive) const { zip_discard(archive); }

ZipReader::ZipReader(ZipReader&&) noexcept = default;
ZipReader& ZipReader::operator=(ZipReader&&) noexcept = default;
// Members are destroyed in reverse order of declaration, so the archive goes before the buffer its
// source reads from.
ZipReader::~ZipReader() = default;

Result<ZipReader> ZipReader::Open(std::vector<uint8_t> bytes, ZipNames names) {
    // libzip takes zero bytes for a new, empty archive; as input it is no archive at all.
    if (bytes.empty()) return MakeError("zip: empty input is not an archive");
    ZipReader reader;
    // The bytes reach their final heap address before the source is made: the 0 passed below tells
    // libzip not to free the buffer, and it reads from it in place for as long as the archive is
    // open.
    reader.mBytes = std::make_unique<std::vector<uint8_t>>(std::move(bytes));
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(reader.mBytes->data(), reader.mBytes->size(), 0, &error);
    if (source == nullptr) {
        std::string text = ErrorText(&error);
        zip_error_fini(&error);
        return MakeError("zip: " + text);
    }
    zip* archive = zip_open_from_source(source, OPEN_FLAGS, &error);
    if (archive == nullptr) {
        // The archive did not take the source, so it is still ours to free.
        zip_source_free(source);
        std::string text = ErrorText(&error);
        zip_error_fini(&error);
        return MakeError("zip: " + text);
    }
    zip_error_fini(&error);
    // From here the archive owns the source, so discarding the archive releases both, also when
    // listing the entries fails.
    reader.mArchive.reset(archive);
    SKIFF_TRY(reader.LoadEntries(names));
    return reader;
}

Result<ZipReader> ZipReader::OpenFile(const std::string& path, ZipNames names) {
    std::error_code sizeError;
    // A path whose size cannot be read passes this check, leaving zip_open to report the reason.
    if (std::filesystem::file_size(path, sizeError) == 0 && !sizeError)
        return MakeError("zip '" + path + "': empty file is not an archive");
    ZipReader reader;
    int code = 0;
    zip* archive = zip_open(path.c_str(), OPEN_FLAGS, &code);
    if (archive == nullptr) return MakeError("zip '" + path + "': " + OpenErrorText(code));
    reader.mArchive.reset(archive);
    SKIFF_TRY(reader.LoadEntries(names));
    return reader;
}

Result<void> ZipReader::LoadEntries(ZipNames names) {
    zip_int64_t count = zip_get_num_entries(mArchive.get(), 0);
    if (count < 0) return MakeError("zip: cannot count entries");
    mEntries.reserve(static_cast<size_t>(count));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(mArchive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0)
            return MakeError("zip: entry " + std::to_string(i) + ": " + ErrorText(zip_get_error(mArchive.get())));
        // libzip marks which stat fields it filled in; a field without its bit must not be used.
        constexpr zip_uint64_t needed = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE;
        if ((stat.valid & needed) != needed || stat.name == nullptr)
            return MakeError("zip: entry " + std::to_string(i) + " has no name or size");
        ZipEntry entry;
        entry.name = stat.name;
        // This comes before the folder and safety tests so that they see the final separators:
        // "dir\" becomes the folder "dir/", and "..\x" is judged as "../x".
        if (names == ZipNames::BackslashIsSeparator) std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
        // Refused entries leave gaps, so this can differ from the position in mEntries: if archive
        // entry 1 is refused, entry 2 is stored at position 1 but keeps index 2.
        entry.index = static_cast<uint64_t>(i);
        entry.size = stat.size;
        entry.compressedSize = stat.comp_size;
        if (!entry.name.empty() && entry.name.back() == '/') {
            entry.isFolder = true;
            // Just one slash is dropped, and before the name check: "a/" is checked as "a", while
            // "a//" is checked as "a/".
            entry.name.pop_back();
        }
        if (!IsSafeRelativePath(entry.name)) {
            Log::Warning("zip entry '" + std::string(stat.name) + "' refused: unsafe name");
            // The refused name is kept as stored, before any backslash was replaced.
            mRefusedNames.emplace_back(stat.name);
            continue;
        }
        mEntries.push_back(std::move(entry));
    }
    return {};
}

// A linear search, so the first of several entries with one name wins. Folders are found without
// their trailing slash.
const ZipEntry* ZipReader::Find(std::string_view name) const {
    for (const auto& entry : mEntries) {
        if (entry.name == name) return &entry;
    }
    return nullptr;
}

Result<std::vector<uint8_t>> ZipReader::Read(std::string_view name, uint64_t maxBytes) {
    const ZipEntry* entry = Find(name);
    if (entry == nullptr) return MakeError("zip: no entry '" + std::string(name) + "'");
    return Read(*entry, maxBytes);
}

Result<std::vector<uint8_t>> ZipReader::Read(const ZipEntry& entry, uint64_t maxBytes) {
    if (entry.isFolder) return MakeError("zip: '" + entry.name + "' is a folder");
    // Checked before the buffer is allocated, so a huge declared size costs no memory. A size
    // equal to maxBytes is accepted.
    if (entry.size > maxBytes) {
        return MakeError("zip: entry '" + entry.name + "' is " + std::to_string(entry.size) +
                         " bytes uncompressed, more than the " + std::to_string(maxBytes) + " allowed");
    }
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(mArchive.get(), entry.index, 0));
    if (!file) return MakeError("zip: cannot open '" + entry.name + "': " + ErrorText(zip_get_error(mArchive.get())));

    std::vector<uint8_t> bytes(static_cast<size_t>(entry.size));
    uint64_t filled = 0;
    // A read may return less than asked for: a 10-byte entry can arrive as 6 bytes and then 4. An
    // empty entry skips the loop but still goes through the check after it.
    while (filled < entry.size) {
        zip_int64_t got = zip_fread(file.get(), bytes.data() + filled, entry.size - filled);
        if (got < 0)
            return MakeError("zip: cannot read '" + entry.name + "': " + ErrorText(zip_file_get_error(file.get())));
        if (got == 0) return MakeError("zip: entry '" + entry.name + "' is shorter than its declared size");
        filled += static_cast<uint64_t>(got);
    }
    // One more byte tells an archive that declares less than it holds: refuse rather than trust the rest.
    uint8_t extra;
    // This read also takes libzip to the end of the data, where it compares the checksum, so it is
    // needed even when the buffer is already full.
    zip_int64_t more = zip_fread(file.get(), &extra, 1);
    if (more < 0)
        return MakeError("zip: cannot read '" + entry.name + "': " + ErrorText(zip_file_get_error(file.get())));
    if (more > 0) return MakeError("zip: entry '" + entry.name + "' holds more than its declared size");
    return bytes;
}

} // namespace skiff::engine

namespace skiff::engine {

Result<void> ZipReader::ReadInPieces(const ZipEntry& entry, size_t pieceSize, const PieceSink& sink) {
    if (entry.isFolder) return MakeError("zip: '" + entry.name + "' is a folder");
    std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(mArchive.get(), entry.index, 0));
    if (!file) return MakeError("zip: cannot open '" + entry.name + "': " + ErrorText(zip_get_error(mArchive.get())));
    // With an empty buffer a read would return 0 and look like the end of the entry, so a piece
    // size of 0 becomes 1.
    std::vector<uint8_t> piece(std::max<size_t>(pieceSize, 1));
    uint64_t total = 0;
    while (true) {
        zip_int64_t got = zip_fread(file.get(), piece.data(), piece.size());
        if (got < 0)
            return MakeError("zip: cannot read '" + entry.name + "': " + ErrorText(zip_file_get_error(file.get())));
        if (got == 0) break;
        total += static_cast<uint64_t>(got);
        // Past the declared size the archive is lying; refuse rather than write on for as long as it goes.
        if (total > entry.size) return MakeError("zip: entry '" + entry.name + "' holds more than its declared size");
        // The span points into a buffer that the next read overwrites, so a sink must copy
        // whatever it wants to keep.
        SKIFF_TRY(sink(std::span<const uint8_t>(piece.data(), static_cast<size_t>(got))));
    }
    if (total < entry.size) return MakeError("zip: entry '" + entry.name + "' is shorter than its declared size");
    return {};
}

} // namespace skiff::engine
