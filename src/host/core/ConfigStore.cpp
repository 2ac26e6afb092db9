// The configuration store: loading "config.txt" text and the typed reads of its values.
#include "host/core/ConfigStore.h"

#include "host/core/ConfigText.h"

#include <algorithm>
#include <cstring>

namespace skiff::host {

void ConfigStore::LoadLine(std::string_view line) {
    ParseConfigLine(line, mKeyScratch, mValueScratch,
                    [this](std::string_view key, std::string_view value) { Add(key, value); });
}

void ConfigStore::Set(std::string_view text) {
    // Grows the table once up front instead of rehashing it on the way. Each line adds at most one key;
    // the bound keeps a text of many blank lines from reserving much.
    constexpr size_t MAX_RESERVE = size_t{1} << 16;
    size_t lineFeeds = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    mConfigs.reserve(mConfigs.size() + std::min(lineFeeds + 1, MAX_RESERVE));
    const char* cursor = text.data();
    const char* end = text.data() + text.size();
    while (true) {
        auto lineEnd = static_cast<const char*>(std::memchr(cursor, '\n', static_cast<size_t>(end - cursor)));
        if (lineEnd == nullptr) {
            LoadLine(std::string_view(cursor, static_cast<size_t>(end - cursor)));
            return;
        }
        LoadLine(std::string_view(cursor, static_cast<size_t>(lineEnd - cursor)));
        cursor = lineEnd + 1;
    }
}

void ConfigStore::Set(const std::vector<std::string>& lines) {
    for (const auto& line : lines) LoadLine(line);
}

void ConfigStore::Add(std::string_view key, std::string_view value) {
    // Looked up by view first, so replacing a known key allocates nothing when the value fits.
    if (auto found = mConfigs.find(key); found != mConfigs.end()) {
        found->second.assign(value);
        return;
    }
    mConfigs.emplace(std::string(key), std::string(value));
}

void ConfigStore::Add(std::string_view key, double value) { Add(key, std::string_view(FormatConfigNumber(value))); }

const std::string* ConfigStore::Find(std::string_view key) const {
    auto found = mConfigs.find(key);
    return found == mConfigs.end() ? nullptr : &found->second;
}

std::string ConfigStore::Get(std::string_view key, std::string_view def) const {
    const std::string* value = Find(key);
    return value != nullptr ? *value : std::string(def);
}

int32_t ConfigStore::GetInt(std::string_view key) const {
    const std::string* value = Find(key);
    return value != nullptr ? ParseConfigInt(*value).value_or(0) : 0;
}

float ConfigStore::GetFloat(std::string_view key) const {
    const std::string* value = Find(key);
    return value != nullptr ? ParseConfigFloat(*value).value_or(0.0f) : 0.0f;
}

bool ConfigStore::GetBool(std::string_view key) const {
    const std::string* value = Find(key);
    if (value == nullptr || value->empty()) return false;
    // Only the short false words can match, so longer values are true without lower-casing them.
    if (value->size() > 5) return true;
    std::string lower = *value;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return !(lower == "false" || lower == "no" || lower == "null" || lower == "nil");
}

} // namespace skiff::host
