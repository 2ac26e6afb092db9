// Zip archives written by libzip into a memory buffer.
#include "support/ZipBuilder.h"

#include <zip.h>

#include <stdexcept>

namespace skiff::test {

// Builds an archive in a growing libzip buffer, closes it so that libzip writes it out, then reads
// the buffer back as bytes. Ownership decides the order of the steps: the buffer source carries
// one reference for the archive and one for this function, and each error path must release what
// is still held before it throws.
std::vector<uint8_t> BuildZip(const std::vector<ZipBuilderEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (buffer == nullptr) throw std::runtime_error("zip builder: no buffer");
    // The archive frees its source on close; keep ours to read the result from.
    zip_source_keep(buffer);
    zip_t* archive = zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        // A failed open takes no ownership, so both references, the original and the kept one, are
        // released here.
        zip_source_free(buffer);
        zip_source_free(buffer);
        throw std::runtime_error("zip builder: cannot open");
    }
    // Discarding drops the archive's reference and the free drops ours. It throws, so no caller
    // goes on with a dead archive; messages using zip_strerror(archive) are built before the
    // discard.
    auto fail = [&](const std::string& what) {
        zip_discard(archive);
        zip_source_free(buffer);
        throw std::runtime_error("zip builder: " + what);
    };
    for (const auto& entry : entries) {
        if (!entry.name.empty() && entry.name.back() == '/') {
            if (zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8) < 0) fail("cannot add folder " + entry.name);
            continue;
        }
        // The final 0 leaves the content owned by `entries`. libzip reads it only at zip_close, so
        // it must stay valid until then.
        zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        if (source == nullptr) fail("no source for " + entry.name);
        zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns the source only once the add succeeds.
            zip_source_free(source);
            fail("cannot add " + entry.name + ": " + zip_strerror(archive));
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // A failed close leaves the archive open, so `fail` may still discard it.
    if (zip_close(archive) != 0) fail(std::string("cannot close: ") + zip_strerror(archive));

    std::vector<uint8_t> bytes;
    if (zip_source_open(buffer) == 0) {
        zip_source_seek(buffer, 0, SEEK_END);
        zip_int64_t size = zip_source_tell(buffer);
        zip_source_seek(buffer, 0, SEEK_SET);
        bytes.resize(static_cast<size_t>(size > 0 ? size : 0));
        zip_int64_t got = bytes.empty() ? 0 : zip_source_read(buffer, bytes.data(), bytes.size());
        zip_source_close(buffer);
        // A short read is emptied, so it ends in the exception below and not in a truncated
        // archive.
        if (got != static_cast<zip_int64_t>(bytes.size())) bytes.clear();
    }
    zip_source_free(buffer);
    if (bytes.empty()) throw std::runtime_error("zip builder: cannot read the archive back");
    return bytes;
}

} // namespace skiff::test
