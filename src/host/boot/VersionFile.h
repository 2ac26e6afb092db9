#pragma once
// Version lists of the content server ("filever.txt", "configver.txt", "addfilever.txt"): lines of
// name "|" MD5 "|" size, decoded into an insertion-ordered map of name -> hash and, where given, size.

#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::host {

// The decoded entries of one or more version texts, in the order of their lines. Names are
// case-sensitive. Lists are written sorted by name; while the entries stay in strictly increasing byte
// order no name can repeat, and a name is found by a binary search, so such a list builds no hash index.
// The first entry out of that order builds the index over the entries so far and every later one. An entry always has a
// hash; it has a size only when its line had a third field. The list owns a copy of every text decoded into it, and the
// entries' views point into those copies, so they stay valid for the list's life (moving the list keeps them valid
// too).
class VersionList {
public:
    struct Entry {
        std::string_view name;
        std::string_view hash;
        uint64_t size = 0;
        bool hasSize = false;
    };

    VersionList() = default;
    VersionList(VersionList&&) noexcept = default;
    VersionList& operator=(VersionList&&) noexcept = default;
    VersionList(const VersionList&) = delete;
    VersionList& operator=(const VersionList&) = delete;

    // The entry of that name, or nullptr.
    const Entry* Find(std::string_view name) const;
    bool Contains(std::string_view name) const { return Find(name) != nullptr; }
    // The entry's hash, or nullptr when the name is absent.
    const std::string_view* FindHash(std::string_view name) const;

    const std::vector<Entry>& Entries() const { return mEntries; }
    size_t Size() const { return mEntries.size(); }
    bool Empty() const { return mEntries.empty(); }
    auto begin() const { return mEntries.begin(); }
    auto end() const { return mEntries.end(); }

    // Decodes `content` into this list (see DecodeVersionFile). The first form copies the text; the
    // second keeps the text itself, which saves a copy of a list that may run to tens of megabytes.
    [[nodiscard]] engine::Result<void> Decode(std::string_view content);
    [[nodiscard]] engine::Result<void> Decode(std::string&& content);
    [[nodiscard]] engine::Result<void> Decode(const char* content) { return Decode(std::string_view(content)); }
    // The same, sharing a text that others hold too.
    [[nodiscard]] engine::Result<void> Decode(std::shared_ptr<const std::string> content);
    // Into an empty list, the text of a list file whose earlier decoding was clean and in name order and
    // gave `entries` entries, as the saved index of that very file vouches: the text is only split into
    // its fields, and the checks the decoding made are not made again. A split that does not give exactly
    // that many entries, or meets a size that is not a number, falls back to the full decoding of the text.
    [[nodiscard]] engine::Result<void> DecodeVouched(std::string&& content, size_t entries);

    // The text of the first list decoded into this one; empty when none was.
    std::string_view Text() const { return mTexts.empty() ? std::string_view() : std::string_view(*mTexts.front()); }
    // That text, shared: views into it (names, hashes) stay valid for as long as the pointer is held.
    std::shared_ptr<const std::string> SharedText() const { return mTexts.empty() ? nullptr : mTexts.front(); }

    // True while the entries are in strictly increasing byte order of their names.
    bool Sorted() const { return mSorted; }
    // True when decoding refused no line and logged no repeated name: every line with a hash is an entry,
    // and decoding the same text again would write nothing to the log.
    bool Clean() const { return mClean; }

private:
    // Leaves the sorted form: hashes every entry so far into the index, sized for `entries` entries.
    void StartIndex(size_t entries);
    // The slot holding the name, or the empty slot where it would go.
    size_t Slot(std::string_view name, size_t hash) const;
    // Puts a new entry into the empty slot that Slot found; Reserve must have made room for it.
    void FillSlot(size_t slot, const Entry& entry, size_t hash);
    void Reserve(size_t entries);
    void Rehash(size_t slots);

    [[nodiscard]] engine::Result<void> DecodeOwned(std::shared_ptr<const std::string> text);
    // The split behind DecodeVouched; false (entries left empty) when it does not give `entries` entries.
    bool SplitVouched(std::string_view text, size_t entries);

    // Behind a pointer each, so the entries' views survive the vector growing (a short string's bytes
    // live inside the string object).
    std::vector<std::shared_ptr<const std::string>> mTexts;
    std::vector<Entry> mEntries;
    std::vector<size_t> mEntryHashes;
    // Open addressing over entry indices + 1 with a tag of the name's hash (0 marks an empty slot); the
    // size is a power of two, at most half full.
    std::vector<uint64_t> mSlots;
    bool mSorted = true;
    bool mClean = true;
};

// Adds the entries of `content` to `list`, line by line (lines end at a line feed; the last one may lack
// it), fields split at every "|":
// - a carriage return before the line feed is dropped (CR LF lists decode like LF lists);
// - a line with one field (an empty line too) is skipped; fields after the third are ignored;
// - a name that the list already holds is logged as "Same key name:" + name; when the line has a hash,
//   the decoding then fails (a list that repeats a name is rejected);
// - the third field is the size: decimal digits with optional white space around them (so a carriage
//   return before the line feed is tolerated there); anything else fails the decoding;
// - a name that is not a safe relative path (absolute, "..", empty segments, backslashes, control
//   characters, over 1024 bytes) is refused: logged as a warning (the first few of a list; then one
//   line with the count) and skipped, so no outside name ever reaches the file system.
// On failure the entries of the lines before the faulty one have been added; callers drop the list.
[[nodiscard]] engine::Result<void> DecodeVersionFile(std::string_view content, VersionList& list);
// The same, keeping `content` itself in the list instead of a copy of it.
[[nodiscard]] engine::Result<void> DecodeVersionFile(std::string&& content, VersionList& list);
[[nodiscard]] inline engine::Result<void> DecodeVersionFile(const char* content, VersionList& list) {
    return DecodeVersionFile(std::string_view(content), list);
}

// Parses a version list's size field. Empty when it is not an unsigned 64-bit decimal number.
bool ParseVersionSize(std::string_view text, uint64_t& size);

} // namespace skiff::host
