#pragma once
// A key/value store of configuration text: filled from "config.txt" text or lines, read as text, integer,
// float or truth value. Keys are case-sensitive byte strings; a key once stored is replaced, never removed.

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace skiff::host {

class ConfigStore {
public:
    // Splits at line feeds only and loads every line; carriage returns fall away with the line's trimming.
    // Any bytes are accepted (NUL and invalid UTF-8 are kept as they are); a text without a line feed is
    // one line.
    void Set(std::string_view text);
    // Loads each element as one line (no splitting at line feeds inside an element).
    void Set(const std::vector<std::string>& lines);

    void Add(std::string_view key, std::string_view value);
    void Add(std::string_view key, const char* value) { Add(key, std::string_view(value)); }
    // The number's general text form: 3.0 is stored as "3", 0.5 as "0.5".
    void Add(std::string_view key, double value);
    // "True" or "False". A template so that text and numbers never convert to it silently.
    template <std::same_as<bool> Bool>
    void Add(std::string_view key, Bool value) {
        Add(key, std::string_view(value ? "True" : "False"));
    }

    // The stored value, or nullptr when the key is absent. Valid until the next change of the store.
    const std::string* Find(std::string_view key) const;

    std::string TryGet(std::string_view key) const { return Get(key, {}); }
    std::string Get(std::string_view key) const { return Get(key, {}); }
    std::string Get(std::string_view key, std::string_view def) const;
    // 0 when absent or not a decimal integer that fits 32 bits.
    int32_t GetInt(std::string_view key) const;
    // 0 when absent or not a decimal number.
    float GetFloat(std::string_view key) const;
    // False for an absent key and for "", "false", "no", "null" and "nil" in any letter case; true for
    // anything else, "0" and "off" included.
    bool GetBool(std::string_view key) const;

    size_t Size() const { return mConfigs.size(); }

private:
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    void LoadLine(std::string_view line);

    std::unordered_map<std::string, std::string, KeyHash, std::equal_to<>> mConfigs;
    std::string mKeyScratch;
    std::string mValueScratch;
};

} // namespace skiff::host
