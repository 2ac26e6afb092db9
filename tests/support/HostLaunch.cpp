// Launch options for host-level tests on an empty package folder.
#include "support/HostLaunch.h"

#include "BuiltinResources.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetGameMgr.h"

namespace skiff::test {

// Prepares and starts a host application below a test's root folder. FixedStepLaunch registers the
// resources and fills in the options, and LaunchOverPackedCache then takes those options, puts a
// ready cache in the data folder and brings the application to where its asset manager is
// initialised. Both must be given the same root, since the cache goes to root/data whatever the
// options say.
host::LaunchOptions FixedStepLaunch(const std::filesystem::path& root, std::string_view package) {
    app::RegisterBuiltinResources();
    host::LaunchOptions options;
    options.package = (root / package).string();
    options.dataDir = (root / "data").string();
    options.fixedStep = true;
    std::filesystem::create_directories(options.package);
    return options;
}

std::unique_ptr<host::HostApplication> LaunchOverPackedCache(const std::filesystem::path& root,
                                                             const std::filesystem::path& packedCache,
                                                             const host::LaunchOptions& options) {
    std::filesystem::create_directories(root / "data");
    // Must come before Launch, so the cache is there from the start. Without an overwrite option,
    // a file already present makes the copy throw.
    std::filesystem::copy(packedCache, root / "data" / "cache", std::filesystem::copy_options::recursive);
    auto application = std::make_unique<host::HostApplication>(options);
    if (!application->Launch()) return nullptr;
    host::GameConst::GameState = false;
    host::GameConst::LogState = true;
    application->RunFrames(2);
    host::AssetGameMgr* assets = host::AppFacade::Instance().GetManager<host::AssetGameMgr>();
    if (assets == nullptr) return nullptr;
    assets->Initialize();
    return application;
}

} // namespace skiff::test
