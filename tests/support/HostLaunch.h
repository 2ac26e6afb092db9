#pragma once
// How host-level tests start a whole application: the built-in resources registered, an empty package
// folder under the test's root with the data folder beside it, frames stepped on the fixed clock.

#include "host/startup/HostApplication.h"

#include <filesystem>
#include <string_view>

namespace skiff::test {

// Registers the built-in resources and makes ROOT/PACKAGE; the options name it and ROOT/data.
host::LaunchOptions FixedStepLaunch(const std::filesystem::path& root, std::string_view package = "package");

} // namespace skiff::test
