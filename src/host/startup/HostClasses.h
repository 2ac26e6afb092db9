#pragma once
// The host's own classes by full name ("skiff.host.MainGameMgr"): its component types and its static
// and manager classes. Engine classes are not among them.

#include "engine/object/ComponentRegistry.h"

#include <string_view>

namespace skiff::host {

inline constexpr std::string_view HOST_CLASS_PREFIX = "skiff.host.";

// The class of that exact full name, or nullptr. A short name or another prefix finds nothing.
const engine::ComponentType* FindHostClass(std::string_view fullName);

} // namespace skiff::host
