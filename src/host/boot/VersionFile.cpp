// Decoding version lists: one pass over the text, entries kept as views into the list's own copy of it;
// a sorted list is searched in place, any other gets an open-addressing index, since the boot decodes
// lists of hundreds of thousands of lines.
#include "host/boot/VersionFile.h"

#include "engine/base/Assert.h"
#include "engine/io/SafePath.h"
#include "host/boot/BootLog.h"

#include <algorithm>
#include <cstdint>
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

constexpr uint64_t ONES = 0x0101'0101'0101'0101ull;
constexpr uint64_t HIGHS = 0x8080'8080'8080'8080ull;

// Bytes of a 64-bit word equal to `byte`: the high bit of each such byte is set. Exact for the lowest
// match, and a borrow can only mark bytes above a true one, so "any match" is exact too.
inline uint64_t BytesEqual(uint64_t word, char byte) {
    uint64_t x = word ^ (ONES * static_cast<unsigned char>(byte));
    return (x - ONES) & ~x & HIGHS;
}

// Lines that may hold an entry: an upper bound, so the list grows once per text. Sixteen bytes are
// compared at a time into byte counters, which are summed before any of them can wrap.
size_t CountLines(std::string_view text) {
    using Lanes = unsigned char __attribute__((vector_size(16)));
    constexpr size_t WIDTH = sizeof(Lanes);
    const char* data = text.data();
    size_t lines = 1, at = 0;
    while (at + WIDTH <= text.size()) {
        Lanes counts = {};
        for (int blocks = 0; blocks < 255 && at + WIDTH <= text.size(); ++blocks, at += WIDTH) {
            Lanes bytes;
            std::memcpy(&bytes, data + at, WIDTH);
            // A lane that compares equal is all ones: subtracting it adds one.
            counts -= reinterpret_cast<Lanes>(bytes == '\n');
        }
        for (size_t lane = 0; lane < WIDTH; ++lane) lines += counts[lane];
    }
    for (; at < text.size(); ++at) lines += data[at] == '\n' ? 1 : 0;
    return lines;
}

// True when the 32 bytes at `data` hold a field separator.
inline bool HasSeparator32(const char* data) {
    uint64_t marks = 0;
    for (size_t at = 0; at < 32; at += 8) {
        uint64_t word;
        std::memcpy(&word, data + at, 8);
        marks |= BytesEqual(word, FIELD_SEPARATOR);
    }
    return marks != 0;
}

inline size_t SeparatorOrEnd(const char* data, size_t from, size_t end) {
    const void* found = std::memchr(data + from, FIELD_SEPARATOR, end - from);
    return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : end;
}

void StripCarriageReturn(std::string_view& field) {
    if (!field.empty() && field.back() == '\r') field.remove_suffix(1);
}

// The fields of one line, as the decoding rules cut them.
struct Line {
    std::string_view name;
    std::string_view hash;
    std::string_view sizeText;
    bool hasHash = false;
    bool hasSize = false;
    size_t next = 0; // where the next line starts
};

// Cuts the line that starts at `position`: its end found first, then the fields within it, so each byte is
// looked at by a library search that takes many at once (lines are a few dozen bytes).
inline Line CutLine(const char* data, size_t position, size_t size) {
    Line line;
    const void* lineFeed = std::memchr(data + position, '\n', size - position);
    const size_t lineEnd = lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) : size;
    line.next = lineEnd + 1;
    const size_t nameEnd = SeparatorOrEnd(data, position, lineEnd);
    line.name = std::string_view(data + position, nameEnd - position);
    if (nameEnd == lineEnd) {
        StripCarriageReturn(line.name);
        return line;
    }
    line.hasHash = true;
    // Hashes are MD5s, 32 characters: look for the separator there first.
    constexpr size_t MD5_CHARS = 32;
    const size_t hashStart = nameEnd + 1;
    size_t hashEnd = hashStart + MD5_CHARS;
    if (hashEnd > lineEnd || (hashEnd < lineEnd && data[hashEnd] != FIELD_SEPARATOR) ||
        HasSeparator32(data + hashStart))
        hashEnd = SeparatorOrEnd(data, hashStart, lineEnd);
    line.hash = std::string_view(data + hashStart, hashEnd - hashStart);
    line.hasSize = hashEnd != lineEnd;
    if (!line.hasSize) {
        // A list written with CR LF endings keeps its carriage returns out of every field: left in a
        // two-field line's hash, it would make that hash match no digest and the check meaningless.
        StripCarriageReturn(line.hash);
        return line;
    }
    // Fields after the third are ignored.
    const size_t sizeEnd = SeparatorOrEnd(data, hashEnd + 1, lineEnd);
    line.sizeText = std::string_view(data + hashEnd + 1, sizeEnd - hashEnd - 1);
    if (sizeEnd == lineEnd) StripCarriageReturn(line.sizeText);
    return line;
}

} // namespace

bool ParseVersionSize(std::string_view text, uint64_t& size) {
    // The common form: up to 19 plain digits, which cannot overflow; anything else takes the full rules.
    if (!text.empty() && text.size() <= 19) {
        uint64_t value = 0;
        size_t at = 0;
        for (; at < text.size(); ++at) {
            auto digit = static_cast<unsigned>(static_cast<unsigned char>(text[at]) - '0');
            if (digit > 9) break;
            value = value * 10 + digit;
        }
        if (at == text.size()) {
            size = value;
            return true;
        }
    }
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
    if (mSorted) return;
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
    if (mSorted) {
        auto found = std::lower_bound(mEntries.begin(), mEntries.end(), name,
                                      [](const Entry& entry, std::string_view wanted) { return entry.name < wanted; });
        return found != mEntries.end() && found->name == name ? &*found : nullptr;
    }
    if (mSlots.empty()) return nullptr;
    uint64_t held = mSlots[Slot(name, HashName(name))];
    return held == 0 ? nullptr : &mEntries[(held & INDEX_MASK) - 1];
}

void VersionList::StartIndex(size_t entries) {
    mSorted = false;
    mEntryHashes.clear();
    mEntryHashes.reserve(std::max(entries, mEntries.size()));
    for (const Entry& entry : mEntries) mEntryHashes.push_back(HashName(entry.name));
    mSlots.clear();
    Reserve(entries);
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

engine::Result<void> VersionList::Decode(std::shared_ptr<const std::string> content) {
    if (content == nullptr || content->empty()) return {};
    return DecodeOwned(std::move(content));
}

engine::Result<void> VersionList::DecodeOwned(std::shared_ptr<const std::string> owned) {
    std::string_view text(*owned);
    mTexts.push_back(std::move(owned));
    const size_t reserved = mEntries.size() + CountLines(text);
    Reserve(reserved);

    CappedWarnings unsafe("unsafe names refused in a version list");
    const char* data = text.data();
    const size_t size = text.size();
    size_t position = 0;
    while (position < size) {
        const Line line = CutLine(data, position, size);
        position = line.next;
        const std::string_view name = line.name;

        bool present = false;
        bool inOrder = false;
        size_t slot = 0, nameHash = 0;
        if (mSorted) {
            // In sorted form a name past the last entry is new without a search: the common case by far.
            inOrder = mEntries.empty() || mEntries.back().name < name;
            present = !inOrder && Find(name) != nullptr;
        } else {
            nameHash = HashName(name);
            // Reserve made room for every line, so the slot found here is still the one to fill below.
            slot = Slot(name, nameHash);
            present = mSlots[slot] != 0;
        }
        if (present) {
            mClean = false;
            BootLog("Same key name:" + LoggedName(name));
        }
        if (!line.hasHash) continue;
        if (present) return engine::MakeError("version list: '" + LoggedName(name) + "' is listed twice");
        if (!engine::IsSafeRelativePath(name)) {
            mClean = false;
            unsafe.Warn("version list: entry '" + LoggedName(name) + "' refused: unsafe name");
            continue;
        }
        if (mSorted && !inOrder) {
            StartIndex(reserved);
            nameHash = HashName(name);
            slot = Slot(name, nameHash);
        }
        Entry entry;
        entry.name = name;
        entry.hash = line.hash;
        entry.hasSize = line.hasSize;
        if (entry.hasSize && !ParseVersionSize(line.sizeText, entry.size)) {
            return engine::MakeError("version list: size '" + LoggedName(line.sizeText) + "' of '" + LoggedName(name) +
                                     "' is not a number");
        }
        if (mSorted) {
            mEntries.push_back(entry);
        } else {
            FillSlot(slot, entry, nameHash);
        }
    }
    return {};
}

engine::Result<void> VersionList::DecodeVouched(std::string&& content, size_t entries) {
    if (content.empty()) return {};
    auto owned = std::make_shared<const std::string>(std::move(content));
    if (!mEntries.empty() || !mTexts.empty() || !SplitVouched(*owned, entries)) return DecodeOwned(std::move(owned));
    mTexts.push_back(std::move(owned));
    return {};
}

bool VersionList::SplitVouched(std::string_view text, size_t entries) {
    // The fields exactly as DecodeOwned cuts them; what it would refuse or log cannot be in a text it
    // decoded cleanly, so those checks are left out.
    mEntries.reserve(entries);
    const char* data = text.data();
    const size_t size = text.size();
    size_t position = 0;
    while (position < size) {
        const Line line = CutLine(data, position, size);
        if (!line.hasHash) {
            position = line.next;
            continue;
        }
        // An entry past the vouched count, or a size that is no number, is not the text that was vouched for.
        Entry entry;
        entry.name = line.name;
        entry.hash = line.hash;
        entry.hasSize = line.hasSize;
        if (mEntries.size() == entries || (entry.hasSize && !ParseVersionSize(line.sizeText, entry.size))) break;
        mEntries.push_back(entry);
        position = line.next;
    }
    if (position < size || mEntries.size() != entries) {
        mEntries.clear();
        return false;
    }
    return true;
}

engine::Result<void> DecodeVersionFile(std::string_view content, VersionList& list) { return list.Decode(content); }

engine::Result<void> DecodeVersionFile(std::string&& content, VersionList& list) {
    return list.Decode(std::move(content));
}

} // namespace skiff::host
