// Bounded JSON parsing: a nesting pre-scan, then nlohmann's parser with its error text kept.
#include "engine/assets/JsonLimits.h"

#include <algorithm>

namespace skiff::engine {

namespace {

// The deepest nesting of arrays and objects, ignoring brackets inside strings. Stops early past `limit`.
int NestingDepth(std::span<const uint8_t> bytes, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (uint8_t c : bytes) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) return deepest;
        } else if (c == ']' || c == '}')
            --depth;
    }
    return deepest;
}

} // namespace

Result<nlohmann::json> ParseBoundedJson(std::span<const uint8_t> bytes, const std::string& what, size_t maxBytes,
                                        int maxDepth) {
    if (bytes.size() > maxBytes) {
        return MakeError(what + ": " + std::to_string(bytes.size()) + " bytes of JSON, more than the limit of " +
                         std::to_string(maxBytes));
    }
    if (NestingDepth(bytes, maxDepth) > maxDepth) {
        return MakeError(what + ": JSON nested deeper than " + std::to_string(maxDepth) + " levels");
    }
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& error) {
        return MakeError(what + ": bad JSON: " + error.what());
    }
}

} // namespace skiff::engine
