// Asset and entry name rules.
#include "engine/assets/AssetNames.h"

namespace skiff::engine {

// Name handling by plain ASCII comparisons, independent of locale, so bytes outside A-Z, UTF-8
// included, pass through lower-casing unchanged.
std::string LowerAssetName(std::string_view name) {
    std::string lower(name);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The result is a view into the caller's characters and must not outlive them.
std::string_view AssetFileName(std::string_view name) {
    size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

std::string_view AssetStem(std::string_view name) {
    std::string_view file = AssetFileName(name);
    size_t dot = file.rfind('.');
    // A leading dot starts no extension: ".bytes" stays whole, while "hero." gives "hero".
    return dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
}

bool IsValidTypeName(std::string_view type) {
    if (type.empty() || type.size() > 64) return false;
    for (char c : type) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

} // namespace skiff::engine
