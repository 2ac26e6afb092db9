// Deterministic bundle building through libzip, into memory.
#include "engine/assets/BundleWriter.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace skiff::engine {

namespace {

// 1980-01-01 00:00:00 in MS-DOS form (the earliest the format can say), for every entry.
constexpr zip_uint16_t FIXED_DOS_TIME = 0;
// MS-DOS dates pack years since 1980 above bit 9, the month in bits 5 to 8 and the day in the low
// five bits. Month and day count from 1, so this is 0 + 32 + 1 = 33; a plain 0 would name no real
// day.
constexpr zip_uint16_t FIXED_DOS_DATE = (0 << 9) | (1 << 5) | 1;
// A regular file readable by all, as if made on Unix.
constexpr zip_uint32_t FIXED_ATTRIBUTES = 0100644u << 16;

// Pictures, sounds and films are compressed already; deflating them again costs time at every load.
bool StoredUncompressed(const std::string& type) {
    return type == Texture::TYPE_NAME || type == AudioClip::TYPE_NAME || type == VideoClip::TYPE_NAME;
}

// Copies the text, because libzip's string belongs to the archive and dies with it.
std::string ZipErrorText(zip_t* archive) { return zip_strerror(archive); }

// Owns the in-memory source while the archive is built; libzip's source is reference-counted.
struct SourceHolder {
    zip_source_t* source = nullptr;
    // Drops one reference, not necessarily the last. Build relies on this for each early return
    // after the source exists.
    ~SourceHolder() {
        if (source != nullptr) zip_source_free(source);
    }
};

// The buffer is not copied: the final 0 tells libzip that the caller keeps ownership. libzip reads
// it only in zip_close, so `data` must stay alive and unmoved until then.
Result<void> AddEntry(zip_t* archive, const std::string& name, const uint8_t* data, size_t size, bool deflate) {
    zip_source_t* source = zip_source_buffer(archive, data, size, 0);
    if (source == nullptr) return MakeError("entry '" + name + "': " + ZipErrorText(archive));
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes over the source only when it succeeds. Freeing it after a success
        // would release it twice.
        zip_source_free(source);
        return MakeError("entry '" + name + "': " + ZipErrorText(archive));
    }
    auto entry = static_cast<zip_uint64_t>(index);
    // Without the fixed time and attributes libzip would fill in its own, and two builds of the
    // same assets could differ.
    if (zip_set_file_compression(archive, entry, deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 9 : 0) != 0 ||
        zip_file_set_dostime(archive, entry, FIXED_DOS_TIME, FIXED_DOS_DATE, 0) != 0 ||
        zip_file_set_external_attributes(archive, entry, 0, ZIP_OPSYS_UNIX, FIXED_ATTRIBUTES) != 0) {
        return MakeError("entry '" + name + "': " + ZipErrorText(archive));
    }
    return {};
}

} // namespace

Result<void> BundleWriter::Add(BundleAssetInput asset) {
    // Lower-cased before any check, so "UI/Logo" and "ui/logo" count as the same name below, and
    // error texts show the stored form.
    asset.name = LowerAssetName(asset.name);
    auto fail = [&](const std::string& what) { return MakeError("bundle asset '" + asset.name + "': " + what); };
    if (!IsSafeRelativePath(asset.name)) return fail("the name must be a relative path without '.' or '..' segments");
    // "sprite" is refused here even if it is a well-formed type name, since it is what sub-assets
    // get by default.
    if (!IsValidTypeName(asset.type) || asset.type == "sprite") return fail("bad type '" + asset.type + "'");
    if (!asset.subAssets.empty() && asset.type != Texture::TYPE_NAME) return fail("only textures have sub-assets");
    if (asset.bytes.size() > MAX_BUNDLE_ENTRY_BYTES) return fail("payload larger than a bundle entry may be");
    for (auto& sub : asset.subAssets) {
        sub.name = LowerAssetName(sub.name);
        if (sub.type.empty()) sub.type = "sprite";
    }
    bool taken =
        std::any_of(mAssets.begin(), mAssets.end(), [&](const auto& other) { return other.name == asset.name; });
    if (taken) return fail("added twice");
    // Reached only after every check; until here only the by-value argument was changed, so a
    // refusal leaves mAssets as it was.
    mAssets.push_back(std::move(asset));
    return {};
}

Result<std::vector<uint8_t>> BundleWriter::Build() const {
    std::vector<const BundleAssetInput*> sorted;
    for (const auto& asset : mAssets) sorted.push_back(&asset);
    // Sorting pointers avoids copying payloads and leaves mAssets in the order of adding. Add
    // keeps names unique, so there are no ties whose order std::sort could leave open.
    std::sort(sorted.begin(), sorted.end(), [](const auto* a, const auto* b) { return a->name < b->name; });

    BundleDescription description;
    for (const auto* asset : sorted) {
        description.assets.push_back(
            {asset->name, asset->type, EntryName(asset->name), asset->bytes.size(), asset->subAssets});
    }
    // Must outlive zip_close, as the description entry points into this string.
    std::string json = SerializeBundleDescription(description);
    // The reader's rules are the format; checking against them here keeps the two from drifting apart.
    SKIFF_TRY(ParseBundleDescription({reinterpret_cast<const uint8_t*>(json.data()), json.size()}, "new bundle"));

    zip_error_t error;
    zip_error_init(&error);
    SourceHolder memory;
    // A source with no initial data, which libzip grows as it writes the archive.
    memory.source = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (memory.source == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return MakeError("new bundle: " + text);
    }
    // On success the archive takes over the reference held by `memory`, hence the extra one taken
    // below. On failure it does not, and the holder frees the source.
    zip_t* archive = zip_open_from_source(memory.source, ZIP_TRUNCATE, &error);
    if (archive == nullptr) {
        std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return MakeError("new bundle: " + text);
    }
    zip_error_fini(&error);
    // Keep the memory source past zip_close, which would otherwise free it with the archive.
    zip_source_keep(memory.source);

    auto added =
        AddEntry(archive, BUNDLE_DESCRIPTION_ENTRY, reinterpret_cast<const uint8_t*>(json.data()), json.size(), true);
    // Stops at the first failure, so `added` still holds that entry's error after the loop.
    for (size_t i = 0; added && i < sorted.size(); ++i) {
        const auto* asset = sorted[i];
        added = AddEntry(archive, EntryName(asset->name), asset->bytes.data(), asset->bytes.size(),
                         !StoredUncompressed(asset->type));
    }
    if (!added) {
        // Drops the archive without writing it; the kept reference is then released by the holder.
        zip_discard(archive);
        return MakeError("new bundle: " + added.ErrorText());
    }
    // The real work happens here: libzip reads the payloads, compresses them and writes the
    // archive into `memory`. If it fails the archive stays open, so its error text is taken first
    // and then it is discarded.
    if (zip_close(archive) != 0) {
        std::string text = ZipErrorText(archive);
        zip_discard(archive);
        return MakeError("new bundle: " + text);
    }

    if (zip_source_open(memory.source) != 0) return MakeError("new bundle: cannot read back the archive");
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size field means something only when its flag is set in `valid`, so both are checked
    // before allocating from it.
    if (zip_source_stat(memory.source, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        zip_source_close(memory.source);
        return MakeError("new bundle: cannot measure the archive");
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(stat.size));
    zip_int64_t got = zip_source_read(memory.source, bytes.data(), bytes.size());
    // Closed before the count is judged, so both outcomes leave the source closed. A short read
    // counts as a failure, never as a smaller bundle.
    zip_source_close(memory.source);
    if (got < 0 || static_cast<uint64_t>(got) != bytes.size())
        return MakeError("new bundle: cannot read back the archive");
    return bytes;
}

Result<void> BundleWriter::WriteFile(const std::string& path) const {
    // Built in full before any file is opened, so a failed build touches nothing on disk.
    auto bytes = SKIFF_TRY(Build());
    std::string part = path + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing by hand flushes the last buffered bytes while the result can still be checked;
        // the destructor would swallow such an error. A failed open also shows up in the test
        // below.
        out.close();
        if (!out) {
            std::remove(part.c_str());
            return MakeError("cannot write '" + part + "'");
        }
    }
    std::error_code failure;
    // The part file sits in the same directory ("a/x" goes through "a/x.part"), so the rename
    // stays within one directory. The error_code form reports failure without throwing.
    std::filesystem::rename(part, path, failure);
    if (failure) {
        std::remove(part.c_str());
        return MakeError("cannot rename '" + part + "' to '" + path + "': " + failure.message());
    }
    return {};
}

} // namespace skiff::engine
