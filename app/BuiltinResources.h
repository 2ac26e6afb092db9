#pragma once
// The application's built-in resources, compiled in from app/resources: registers them with the host's
// resource table so that the start-up chain can load "PreloadView", "WideView", "AdjustView" and the
// first scene by name.

#include <string_view>
#include <utility>
#include <vector>

namespace skiff::app {

// Every file of app/resources, by its path without the extension ("scenes/Main", "PreloadView").
const std::vector<std::pair<std::string_view, std::string_view>>& BuiltinResourceFiles();

// Hands every built-in resource to the host's table (idempotent).
void RegisterBuiltinResources();

} // namespace skiff::app
