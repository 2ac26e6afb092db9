#pragma once
// The common path of reading bundle.json: a description as the bundle writer emits it (plain ASCII text,
// no escapes) read straight into a BundleDescription, without building a JSON tree first. Anything else
// — a description that fails a check, unusual JSON, escapes, non-ASCII names — is left to the full reader,
// which decides it and words its errors.

#include "engine/assets/BundleDescription.h"

#include <cstdint>
#include <optional>
#include <span>

namespace skiff::engine {

// The description when the quick path can decide it is valid, exactly as the full reader would give it;
// none when it cannot (the full reader must then decide, whether the description is valid or not).
std::optional<BundleDescription> QuickParseBundleDescription(std::span<const uint8_t> json);

} // namespace skiff::engine
