#pragma once
// How host-level tests start a whole application: the built-in resources registered, an empty package
// folder under the test's root with the data folder beside it, frames stepped on the fixed clock.

#include "host/startup/HostApplication.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace skiff::test {

// Registers the built-in resources and makes ROOT/PACKAGE; the options name it and ROOT/data.
host::LaunchOptions FixedStepLaunch(const std::filesystem::path& root, std::string_view package = "package");

// Copies the packed content folder `packedCache` in as ROOT/data/cache, launches with `options` (from
// FixedStepLaunch(root)), leaves the boot (no game state, logging on), steps two frames and initialises the
// asset manager over that cache. Null when the launch fails or there is no asset manager.
std::unique_ptr<host::HostApplication> LaunchOverPackedCache(const std::filesystem::path& root,
                                                             const std::filesystem::path& packedCache,
                                                             const host::LaunchOptions& options);

} // namespace skiff::test
