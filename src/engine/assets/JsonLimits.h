#pragma once
// Parsing of JSON that comes from bundles, with bounds on size and nesting so a hostile file cannot make
// the parser (or the recursive destruction of its result) use unbounded memory or stack.

#include "engine/base/Result.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <span>
#include <string>

namespace skiff::engine {

constexpr size_t MAX_ASSET_JSON_BYTES = 4u * 1024 * 1024;
constexpr int MAX_ASSET_JSON_DEPTH = 32;

// `what` names the file in the error text ("bundle 'ui.u3dres': bundle.json").
[[nodiscard]] Result<nlohmann::json> ParseBoundedJson(std::span<const uint8_t> bytes, const std::string& what,
                                                      size_t maxBytes = MAX_ASSET_JSON_BYTES,
                                                      int maxDepth = MAX_ASSET_JSON_DEPTH);

} // namespace skiff::engine
