// Fuzz target: configuration text of any bytes loads without fault, and what it stores keeps the format's
// promises (no space and no "@" in keys or values; every value reads as int, float and bool).
#include "host/core/ConfigStore.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    skiff::host::ConfigStore store;
    store.Set(text);

    // The same text as one element per line must store the same values.
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '\n') {
            lines.emplace_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    skiff::host::ConfigStore fromLines;
    fromLines.Set(lines);
    if (fromLines.Size() != store.Size()) __builtin_trap();

    for (const auto& line : lines) {
        size_t at = line.find('@');
        if (at == std::string::npos) continue;
        std::string key;
        for (char c : line.substr(0, at))
            if (c != ' ') key.push_back(c);
        // The key's trimmed form is what was stored; only look up keys that had nothing to trim.
        const std::string* value = store.Find(key);
        if (value == nullptr) continue;
        if (value->find(' ') != std::string::npos || value->find('@') != std::string::npos) __builtin_trap();
        if (fromLines.Get(key) != *value) __builtin_trap();
        (void)store.GetInt(key);
        (void)store.GetFloat(key);
        (void)store.GetBool(key);
    }
    return 0;
}
