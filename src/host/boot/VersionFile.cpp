// Decoding version lists: one pass over the text, entries kept as views into the list's own copy of it,
// and an open-addressing index over them, since the boot decodes lists of tens of thousands of lines.
#include "host/boot/VersionFile.h"

#include "engine/base/Assert.h"
#include "engine/io/SafePath.h"
#include "host/boot/BootLog.h"

#include <cstring>
#include <functional>

namespace skiff::host {

namespace {

constexpr char FIELD_SEPARATOR = '|';

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

size_t HashName(std::string_view name) { return std::hash<std::string_view>{}(name); }

// A slot holds the entry's index + 1 in its low half and the high half of the name's hash as a tag.
constexpr uint64_t INDEX_MASK = 0xffff'ffffull;
constexpr uint64_t TAG_MASK = ~INDEX_MASK;
uint64_t SlotTag(size_t hash) { return static_cast<uint64_t>(hash) & TAG_MASK; }
uint64_t SlotValue(size_t hash, size_t index) { return SlotTag(hash) | (static_cast<uint64_t>(index) + 1); }

// Lines that may hold an entry: an upper bound, so the list grows once per text.
size_t CountLines(std::string_view text) {
    size_t lines = 1;
    for (const char *cursor = text.data(), *end = text.data() + text.size();;) {
        auto found = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (found == nullptr) return lines;
        ++lines;
        cursor = found + 1;
    }
}

// The field that starts at `start` and ends at the next separator or at the end of the line; `next` is
// the position after that separator, or npos when the field was the last one.
std::string_view Field(std::string_view line, size_t start, size_t& next) {
    const void* found = std::memchr(line.data() + start, FIELD_SEPARATOR, line.size() - start);
    if (found == nullptr) {
        next = std::string_view::npos;
        return line.substr(start);
    }
    size_t end = static_cast<size_t>(static_cast<const char*>(found) - line.data());
    next = end + 1;
    return line.substr(start, end - start);
}

} // namespace

bool ParseVersionSize(std::string_view text, uint64_t& size) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsSpace(text[begin])) ++begin;
    while (end > begin && IsSpace(text[end - 1])) --end;
    if (begin == end) return false;
    uint64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        auto digit = static_cast<uint64_t>(c - '0');
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

// ---- The index ----

size_t VersionList::Slot(std::string_view name, size_t hash) const {
    size_t mask = mSlots.size() - 1;
    uint64_t tag = SlotTag(hash);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        uint64_t held = mSlots[slot];
        if (held == 0) return slot;
        // The tag settles most mismatches without touching the entry, which is likely out of cache.
        if ((held & TAG_MASK) == tag && mEntries[(held & INDEX_MASK) - 1].name == name) return slot;
    }
}

void VersionList::Reserve(size_t entries) {
    mEntries.reserve(entries);
    mEntryHashes.reserve(entries);
    size_t slots = mSlots.empty() ? 64 : mSlots.size();
    while (slots < entries * 2) slots *= 2;
    if (slots != mSlots.size()) Rehash(slots);
}

void VersionList::Rehash(size_t size) {
    mSlots.assign(size, 0);
    size_t mask = size - 1;
    for (size_t index = 0; index < mEntries.size(); ++index) {
        size_t slot = mEntryHashes[index] & mask;
        while (mSlots[slot] != 0) slot = (slot + 1) & mask;
        mSlots[slot] = SlotValue(mEntryHashes[index], index);
    }
}

void VersionList::FillSlot(size_t slot, const Entry& entry, size_t hash) {
    SKIFF_ASSERT(mSlots[slot] == 0 && (mEntries.size() + 1) * 2 <= mSlots.size());
    mEntries.push_back(entry);
    mEntryHashes.push_back(hash);
    mSlots[slot] = SlotValue(hash, mEntries.size() - 1);
}

const VersionList::Entry* VersionList::Find(std::string_view name) const {
    if (mSlots.empty()) return nullptr;
    uint64_t held = mSlots[Slot(name, HashName(name))];
    return held == 0 ? nullptr : &mEntries[(held & INDEX_MASK) - 1];
}

const std::string_view* VersionList::FindHash(std::string_view name) const {
    const Entry* entry = Find(name);
    return entry != nullptr ? &entry->hash : nullptr;
}

// ---- Decoding ----

engine::Result<void> VersionList::Decode(std::string_view content) {
    if (content.empty()) return {};
    // The entries point into this copy; a list never outlives the texts it was decoded from that way.
    return DecodeOwned(std::make_unique<const std::string>(content));
}

engine::Result<void> VersionList::Decode(std::string&& content) {
    if (content.empty()) return {};
    return DecodeOwned(std::make_unique<const std::string>(std::move(content)));
}

engine::Result<void> VersionList::DecodeOwned(std::unique_ptr<const std::string> owned) {
    std::string_view text(*owned);
    mTexts.push_back(std::move(owned));
    Reserve(mEntries.size() + CountLines(text));

    CappedWarnings unsafe("unsafe names refused in a version list");
    size_t position = 0;
    while (position < text.size()) {
        const void* lineFeed = std::memchr(text.data() + position, '\n', text.size() - position);
        size_t lineEnd =
            lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - text.data()) : text.size();
        std::string_view line = text.substr(position, lineEnd - position);
        position = lineEnd + 1;
        // A list written with CR LF endings keeps its carriage returns out of every field: left in a
        // two-field line's hash, it would make that hash match no digest and the check meaningless.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        size_t next = 0;
        std::string_view name = Field(line, 0, next);
        size_t nameHash = HashName(name);
        // Reserve made room for every line, so the slot found here is still the one to fill below.
        size_t slot = Slot(name, nameHash);
        bool present = mSlots[slot] != 0;
        if (present) BootLog("Same key name:" + LoggedName(name));
        if (next == std::string_view::npos) continue;
        if (present) return engine::MakeError("version list: '" + LoggedName(name) + "' is listed twice");
        if (!engine::IsSafeRelativePath(name)) {
            unsafe.Warn("version list: entry '" + LoggedName(name) + "' refused: unsafe name");
            continue;
        }

        Entry entry;
        entry.name = name;
        entry.hash = Field(line, next, next);
        if (next != std::string_view::npos) {
            std::string_view sizeText = Field(line, next, next);
            if (!ParseVersionSize(sizeText, entry.size)) {
                return engine::MakeError("version list: size '" + LoggedName(sizeText) + "' of '" + LoggedName(name) +
                                         "' is not a number");
            }
            entry.hasSize = true;
        }
        FillSlot(slot, entry, nameHash);
    }
    return {};
}

engine::Result<void> DecodeVersionFile(std::string_view content, VersionList& list) { return list.Decode(content); }

engine::Result<void> DecodeVersionFile(std::string&& content, VersionList& list) {
    return list.Decode(std::move(content));
}

} // namespace skiff::host
