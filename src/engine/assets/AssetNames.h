#pragma once
// The naming rules of bundle contents, shared by the bundle reader and the bundle writer: asset names are
// lower-case paths; entry names must stay inside the archive.

#include "engine/io/SafePath.h"

#include <string>
#include <string_view>

namespace skiff::engine {

// ASCII lower case; asset names are matched case-insensitively this way.
std::string LowerAssetName(std::string_view name);

// "ui/icons/hero.png" -> "hero.png".
std::string_view AssetFileName(std::string_view name);
// "ui/icons/hero.png" -> "hero"; "main.lua.bytes" -> "main.lua".
std::string_view AssetStem(std::string_view name);

// Type names are short lower-case words: [a-z0-9_]+.
bool IsValidTypeName(std::string_view type);

} // namespace skiff::engine
