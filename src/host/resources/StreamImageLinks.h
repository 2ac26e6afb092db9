#pragma once
// What UIStreamImage needs from a part of the host that stands on the resources: the SDK bridge, which
// hands over the bytes of a bundle file of the native side. The start-up chain fills it in at launch; an
// empty link is skipped, so LoadStreamAsset then finds nothing (tests, tools).

#include "engine/crypto/Bytes.h"

#include <functional>
#include <optional>
#include <string>

namespace skiff::host {

struct StreamImageLinks {
    // The bridge's LoadAsset: the bytes of the file at the full path, or none.
    std::function<std::optional<engine::Bytes>(const std::string& path)> loadNativeAsset;
};

} // namespace skiff::host
