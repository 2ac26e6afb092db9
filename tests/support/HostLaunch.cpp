// Launch options for host-level tests on an empty package folder.
#include "support/HostLaunch.h"

#include "BuiltinResources.h"

namespace skiff::test {

host::LaunchOptions FixedStepLaunch(const std::filesystem::path& root, std::string_view package) {
    app::RegisterBuiltinResources();
    host::LaunchOptions options;
    options.package = (root / package).string();
    options.dataDir = (root / "data").string();
    options.fixedStep = true;
    std::filesystem::create_directories(options.package);
    return options;
}

} // namespace skiff::test
