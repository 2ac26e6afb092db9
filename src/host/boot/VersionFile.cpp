// Decoding version lists: one pass over the text, entries kept as views into the list's own copy of it;
// a sorted list is searched in place, any other gets an open-addressing index, since the boot decodes
// lists of hundreds of thousands of lines.
#include "host/boot/VersionFile.h"

#include "engine/base/Assert.h"
#include "engine/io/SafePath.h"
#include "host/boot/BootLog.h"
#include "host/boot/ByteLanes.h"

#include <algorithm>
#include <bit>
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

// Lines that may hold an entry: an upper bound, so the list grows once per text. Sixteen bytes are
// compared at a time into byte counters, which are summed before any of them can wrap.
size_t CountLines(std::string_view text) {
    const char* data = text.data();
    size_t lines = 1, at = 0;
    while (at + LANES <= text.size()) {
        Lanes counts = {};
        for (int blocks = 0; blocks < 255 && at + LANES <= text.size(); ++blocks, at += LANES) {
            // A lane that compares equal is all ones: subtracting it adds one.
            counts -= reinterpret_cast<Lanes>(LoadLanes(data + at) == '\n');
        }
        for (size_t lane = 0; lane < LANES; ++lane) lines += counts[lane];
    }
    for (; at < text.size(); ++at) lines += data[at] == '\n' ? 1 : 0;
    return lines;
}

// True when the 32 bytes at `data` hold a field separator.
inline bool HasSeparator32(const char* data) {
    return AnyLane(
        reinterpret_cast<Lanes>((LoadLanes(data) == FIELD_SEPARATOR) | (LoadLanes(data + LANES) == FIELD_SEPARATOR)));
}

inline size_t SeparatorOrEnd(const char* data, size_t from, size_t end) {
    const void* found = std::memchr(data + from, FIELD_SEPARATOR, end - from);
    return found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - data) : end;
}

// The fields of one line, as the decoding rules cut them: each as the offsets of its first byte and of the
// byte past it. Offsets rather than views, so that an entry's views are made where they are stored (a view
// stored in halves and copied whole stalls the copy on every line).
struct Line {
    size_t nameBegin = 0, nameEnd = 0;
    size_t hashBegin = 0, hashEnd = 0;
    size_t sizeBegin = 0, sizeEnd = 0;
    bool hasHash = false;
    bool hasSize = false;
    bool hasPlainSize = false; // the size field is plain digits, already read into plainSize
    bool plainName = false;    // no control character, DEL, backslash or "/" in the name
    uint64_t plainSize = 0;
    size_t next = 0; // where the next line starts
};

// Keeps a carriage return before the line feed out of the field that ends the line.
inline void StripCarriageReturn(const char* data, size_t begin, size_t& end) {
    if (end > begin && data[end - 1] == '\r') --end;
}

// Cuts the line that starts at `position`: its end found first, then the fields within it, so each byte is
// looked at by a library search that takes many at once (lines are a few dozen bytes).
inline Line CutLine(const char* data, size_t position, size_t size) {
    Line line;
    const void* lineFeed = std::memchr(data + position, '\n', size - position);
    const size_t lineEnd = lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - data) : size;
    line.next = lineEnd + 1;
    line.nameBegin = position;
    line.nameEnd = SeparatorOrEnd(data, position, lineEnd);
    if (line.nameEnd == lineEnd) {
        StripCarriageReturn(data, line.nameBegin, line.nameEnd);
        return line;
    }
    line.hasHash = true;
    // Hashes are MD5s, 32 characters: look for the separator there first.
    constexpr size_t MD5_CHARS = 32;
    line.hashBegin = line.nameEnd + 1;
    line.hashEnd = line.hashBegin + MD5_CHARS;
    if (line.hashEnd > lineEnd || (line.hashEnd < lineEnd && data[line.hashEnd] != FIELD_SEPARATOR) ||
        HasSeparator32(data + line.hashBegin))
        line.hashEnd = SeparatorOrEnd(data, line.hashBegin, lineEnd);
    line.hasSize = line.hashEnd != lineEnd;
    if (!line.hasSize) {
        // A list written with CR LF endings keeps its carriage returns out of every field: left in a
        // two-field line's hash, it would make that hash match no digest and the check meaningless.
        StripCarriageReturn(data, line.hashBegin, line.hashEnd);
        return line;
    }
    // Fields after the third are ignored.
    line.sizeBegin = line.hashEnd + 1;
    line.sizeEnd = SeparatorOrEnd(data, line.sizeBegin, lineEnd);
    if (line.sizeEnd == lineEnd) StripCarriageReturn(data, line.sizeBegin, line.sizeEnd);
    return line;
}

// Up to 19 plain digits, which cannot overflow: the form every size of a written list takes. False for
// anything else, which ParseVersionSize then judges by its full rules.
inline bool ParsePlainSize(std::string_view text, uint64_t& size) {
    if (text.empty() || text.size() > 19) return false;
    uint64_t value = 0;
    for (char c : text) {
        auto digit = static_cast<unsigned>(static_cast<unsigned char>(c) - '0');
        if (digit > 9) return false;
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

inline bool ParseSize(std::string_view text, uint64_t& size) {
    return ParsePlainSize(text, size) || ParseVersionSize(text, size);
}

// True when `before` sorts strictly before `after` by bytes. Names of a sorted list share long prefixes, so
// they are compared a word at a time, the first differing word deciding in big-endian order.
inline bool SortsBefore(std::string_view before, std::string_view after) {
    const size_t common = std::min(before.size(), after.size());
    size_t at = 0;
    for (; at + 8 <= common; at += 8) {
        uint64_t x, y;
        std::memcpy(&x, before.data() + at, 8);
        std::memcpy(&y, after.data() + at, 8);
        if (x != y) {
            if constexpr (std::endian::native == std::endian::little) {
                x = __builtin_bswap64(x);
                y = __builtin_bswap64(y);
            }
            return x < y;
        }
    }
    return before.substr(at) < after.substr(at);
}

enum class NameBytes { Plain, Special, Control };

inline Lanes ControlLanes(Lanes bytes) { return reinterpret_cast<Lanes>(bytes < 0x20); }
inline Lanes SpecialLanes(Lanes bytes) {
    return reinterpret_cast<Lanes>((bytes == 0x7f) | (bytes == '\\') | (bytes == '/'));
}

// What the `bytes` bytes at `data` hold: a control character (a line feed among them), else DEL, a backslash
// or a "/", else only plain bytes. Sixteen at a time, the last block overlapping the one before.
inline NameBytes ScanName(const char* data, size_t bytes) {
    if (bytes >= LANES) {
        Lanes control = {}, special = {};
        auto scan = [&](const char* at) {
            Lanes block = LoadLanes(at);
            control |= ControlLanes(block);
            special |= SpecialLanes(block);
        };
        for (size_t at = 0; at + LANES <= bytes; at += LANES) scan(data + at);
        if (bytes % LANES != 0) scan(data + bytes - LANES);
        if (AnyLane(control)) return NameBytes::Control;
        return AnyLane(special) ? NameBytes::Special : NameBytes::Plain;
    }
    bool special = false;
    for (size_t at = 0; at < bytes; ++at) {
        auto byte = static_cast<unsigned char>(data[at]);
        if (byte < 0x20) return NameBytes::Control;
        special |= byte == 0x7f || byte == '\\' || byte == '/';
    }
    return special ? NameBytes::Special : NameBytes::Plain;
}

// True when the 32 bytes at `data` hold a field separator or a control character (a line feed among them).
inline bool HashMayEndEarly(const char* data) {
    Lanes first = LoadLanes(data), second = LoadLanes(data + LANES);
    return AnyLane(reinterpret_cast<Lanes>((first == FIELD_SEPARATOR) | (second == FIELD_SEPARATOR)) |
                   ControlLanes(first) | ControlLanes(second));
}

// The line at `position` when it has the form every written list uses, a name of plain bytes, an MD5 and a
// size of plain digits ("name|0123...|1234\n"): found without searching for the line's end, since the size's
// last digit is followed by it. False for any other line, which CutLine then cuts; where this succeeds, it
// gives what CutLine gives.
inline bool CutPlainLine(const char* data, size_t position, size_t size, Line& line) {
    const void* bar = std::memchr(data + position, FIELD_SEPARATOR, size - position);
    if (bar == nullptr) return false;
    const auto nameEnd = static_cast<size_t>(static_cast<const char*>(bar) - data);
    // No line feed may come before the separator: it would end a line of one field.
    const NameBytes bytes = ScanName(data + position, nameEnd - position);
    if (bytes == NameBytes::Control) return false;
    constexpr size_t MD5_CHARS = 32;
    const size_t hashStart = nameEnd + 1;
    const size_t hashEnd = hashStart + MD5_CHARS;
    if (hashEnd >= size || data[hashEnd] != FIELD_SEPARATOR || HashMayEndEarly(data + hashStart)) return false;
    // At most 19 digits, which cannot overflow, up to the line feed or the text's end.
    constexpr size_t MAX_DIGITS = 19;
    const size_t sizeStart = hashEnd + 1;
    const size_t digitsEnd = std::min(size, sizeStart + MAX_DIGITS);
    uint64_t value = 0;
    size_t at = sizeStart;
    for (; at < digitsEnd; ++at) {
        auto digit = static_cast<unsigned>(static_cast<unsigned char>(data[at]) - '0');
        if (digit > 9) break;
        value = value * 10 + digit;
    }
    if (at == sizeStart || (at < size && data[at] != '\n')) return false;
    line.nameBegin = position;
    line.nameEnd = nameEnd;
    line.hashBegin = hashStart;
    line.hashEnd = hashEnd;
    line.sizeBegin = sizeStart;
    line.sizeEnd = at;
    line.plainSize = value;
    line.hasHash = true;
    line.hasSize = true;
    line.hasPlainSize = true;
    line.plainName = bytes == NameBytes::Plain;
    line.next = at + 1;
    return true;
}

// Writes the entry of a cut line where it is stored, view by view.
inline void FillEntry(VersionList::Entry& entry, const char* data, const Line& line, uint64_t size) {
    entry.name = std::string_view(data + line.nameBegin, line.nameEnd - line.nameBegin);
    entry.hash = std::string_view(data + line.hashBegin, line.hashEnd - line.hashBegin);
    entry.size = size;
    entry.hasSize = line.hasSize;
}

[[gnu::always_inline]] inline Line NextLine(const char* data, size_t position, size_t size) {
    Line line;
    if (CutPlainLine(data, position, size, line)) return line;
    return CutLine(data, position, size);
}

} // namespace

bool ParseVersionSize(std::string_view text, uint64_t& size) {
    if (ParsePlainSize(text, size)) return true;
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
        const Line line = NextLine(data, position, size);
        position = line.next;
        const std::string_view name(data + line.nameBegin, line.nameEnd - line.nameBegin);

        bool present = false;
        bool inOrder = false;
        size_t slot = 0, nameHash = 0;
        if (mSorted) {
            // In sorted form a name past the last entry is new without a search: the common case by far.
            inOrder = mEntries.empty() || SortsBefore(mEntries.back().name, name);
            present = !inOrder && Find(name) != nullptr;
        } else {
            nameHash = HashName(name);
            // Reserve made room for every line, so the slot found here is still the one to fill below.
            slot = Slot(name, nameHash);
            present = mSlots[slot] != 0;
        }
        if (present) {
            mClean = false;
            BootLog("Same key name:" + LoggedName(name)); // sic: log readers
        }
        if (!line.hasHash) continue;
        if (present) return engine::MakeError("version list: '" + LoggedName(name) + "' is listed twice");
        if (!(line.plainName ? engine::IsSafePlainName(name) : engine::IsSafeRelativePath(name))) {
            mClean = false;
            unsafe.Warn("version list: entry '" + LoggedName(name) + "' refused: unsafe name");
            continue;
        }
        if (mSorted && !inOrder) {
            StartIndex(reserved);
            nameHash = HashName(name);
            slot = Slot(name, nameHash);
        }
        uint64_t entrySize = line.plainSize;
        if (line.hasSize && !line.hasPlainSize) {
            const std::string_view sizeText(data + line.sizeBegin, line.sizeEnd - line.sizeBegin);
            if (!ParseSize(sizeText, entrySize))
                return engine::MakeError("version list: size '" + LoggedName(sizeText) + "' of '" + LoggedName(name) +
                                         "' is not a number");
        }
        if (mSorted) {
            FillEntry(mEntries.emplace_back(), data, line, entrySize);
        } else {
            Entry entry;
            FillEntry(entry, data, line, entrySize);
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
        const Line line = NextLine(data, position, size);
        if (!line.hasHash) {
            position = line.next;
            continue;
        }
        // An entry past the vouched count, or a size that is no number, is not the text that was vouched for.
        uint64_t entrySize = line.plainSize;
        if (mEntries.size() == entries ||
            (line.hasSize && !line.hasPlainSize &&
             !ParseSize(std::string_view(data + line.sizeBegin, line.sizeEnd - line.sizeBegin), entrySize)))
            break;
        FillEntry(mEntries.emplace_back(), data, line, entrySize);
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
