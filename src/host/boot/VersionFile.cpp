// Decoding version lists: one pass over the text, entries kept as views into the list's own copy of it,
// and an open-addressing index over them, since the boot decodes lists of tens of thousands of lines.
#include "host/boot/VersionFile.h"

#include "engine/io/SafePath.h"
#include "host/boot/BootLog.h"

#include <cstring>
#include <functional>

namespace skiff::host {

namespace {

constexpr char FIELD_SEPARATOR = '|';

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

size_t HashName(std::string_view name) { return std::hash<std::string_view>{}(name); }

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
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        uint32_t held = mSlots[slot];
        if (held == 0) return slot;
        size_t index = held - 1;
        if (mEntryHashes[index] == hash && mEntries[index].name == name) return slot;
    }
}

void VersionList::Grow() {
    size_t size = mSlots.empty() ? 64 : mSlots.size() * 2;
    mSlots.assign(size, 0);
    size_t mask = size - 1;
    for (size_t index = 0; index < mEntries.size(); ++index) {
        size_t slot = mEntryHashes[index] & mask;
        while (mSlots[slot] != 0) slot = (slot + 1) & mask;
        mSlots[slot] = static_cast<uint32_t>(index + 1);
    }
}

bool VersionList::Insert(const Entry& entry, size_t hash) {
    if ((mEntries.size() + 1) * 2 > mSlots.size()) Grow();
    size_t slot = Slot(entry.name, hash);
    if (mSlots[slot] != 0) return false;
    mEntries.push_back(entry);
    mEntryHashes.push_back(hash);
    mSlots[slot] = static_cast<uint32_t>(mEntries.size());
    return true;
}

const VersionList::Entry* VersionList::Find(std::string_view name) const {
    if (mSlots.empty()) return nullptr;
    uint32_t held = mSlots[Slot(name, HashName(name))];
    return held == 0 ? nullptr : &mEntries[held - 1];
}

const std::string_view* VersionList::FindHash(std::string_view name) const {
    const Entry* entry = Find(name);
    return entry != nullptr ? &entry->hash : nullptr;
}

// ---- Decoding ----

engine::Result<void> VersionList::Decode(std::string_view content) {
    if (content.empty()) return {};
    // The entries point into this copy; a list never outlives the texts it was decoded from that way.
    auto copy = std::make_unique<char[]>(content.size());
    std::memcpy(copy.get(), content.data(), content.size());
    std::string_view text(copy.get(), content.size());
    mTexts.push_back(std::move(copy));

    size_t position = 0;
    while (position < text.size()) {
        const void* lineFeed = std::memchr(text.data() + position, '\n', text.size() - position);
        size_t lineEnd = lineFeed != nullptr ? static_cast<size_t>(static_cast<const char*>(lineFeed) - text.data())
                                             : text.size();
        std::string_view line = text.substr(position, lineEnd - position);
        position = lineEnd + 1;

        size_t next = 0;
        std::string_view name = Field(line, 0, next);
        size_t nameHash = HashName(name);
        bool present = !mSlots.empty() && mSlots[Slot(name, nameHash)] != 0;
        if (present) BootLog("Same key name:" + LoggedName(name));
        if (next == std::string_view::npos) continue;
        if (present) return engine::MakeError("version list: '" + LoggedName(name) + "' is listed twice");
        if (!engine::IsSafeRelativePath(name)) {
            BootWarning("version list: entry '" + LoggedName(name) + "' refused: unsafe name");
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
        Insert(entry, nameHash);
    }
    return {};
}

engine::Result<void> DecodeVersionFile(std::string_view content, VersionList& list) { return list.Decode(content); }

} // namespace skiff::host
