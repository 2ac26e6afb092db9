// Opening a bundle with 1, 10 and 100 dependencies through the bundle manager and closing it again (its
// dependencies open and close with it), per bundle file, with the manager's log lines off as a released
// game runs; against the floor: libzip opening the same files and reading each one's description entry,
// every archive held open until the last is read and then closed, as a bundle holds its dependencies.
#include "BenchRatio.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleDescription.h"
#include "engine/assets/BundleWriter.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "engine/loop/EngineContext.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetBundleCache.h"
#include "host/startup/HostContext.h"

#include <zip.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace skiff;
namespace fs = std::filesystem;

// A bundle as the packer writes small ones: a few text assets.
void WriteBundle(const fs::path& path, const std::string& stem) {
    engine::BundleWriter writer;
    for (int i = 0; i < 3; ++i) {
        std::string text = "payload " + std::to_string(i) + " of " + stem;
        if (!writer.Add({"config/" + stem + "/item" + std::to_string(i) + ".txt",
                         "text",
                         std::vector<uint8_t>(text.begin(), text.end()),
                         {}}))
            throw std::runtime_error("cannot add to the benchmark bundle");
    }
    if (!writer.WriteFile(path.string())) throw std::runtime_error("cannot write " + path.string());
}

// The floor: each file opened with libzip and its description read whole; all stay open together, as the
// bundle and its dependencies do, and are closed at the end.
size_t ReadDescriptions(const std::vector<std::string>& paths) {
    size_t total = 0;
    std::vector<uint8_t> bytes;
    std::vector<zip_t*> open;
    for (const std::string& path : paths) {
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        if (archive == nullptr) throw std::runtime_error("zip_open failed");
        zip_stat_t stat;
        zip_stat(archive, engine::BUNDLE_DESCRIPTION_ENTRY, 0, &stat);
        bytes.resize(static_cast<size_t>(stat.size));
        zip_file_t* file = zip_fopen(archive, engine::BUNDLE_DESCRIPTION_ENTRY, 0);
        total += static_cast<size_t>(zip_fread(file, bytes.data(), bytes.size()));
        zip_fclose(file);
        open.push_back(archive);
    }
    for (zip_t* archive : open) zip_discard(archive);
    return total;
}

void BM_BundleOpen(benchmark::State& state) {
    const int dependencies = static_cast<int>(state.range(0));
    const fs::path root = fs::temp_directory_path() / ("skiff-bench-open-" + std::to_string(::getpid()));
    const fs::path cache = root / "data" / "cache";
    fs::create_directories(cache);
    // What this run sets of the class-wide state (the folders, the switches, the kept assets) ends with it.
    engine::EngineContext engineRun;
    host::HostContext hostRun;
    engine::Paths::Configure((root / "streaming").string(), (root / "data").string());
    host::GameConst::GameState = false;
    host::GameConst::LogState = false;
    engine::QuietStandardError quiet;

    std::vector<std::string> paths;
    std::map<std::string, std::vector<std::string>> manifest;
    const std::string top = "panel_top.u3dres";
    for (int i = 0; i < dependencies; ++i) {
        std::string name = "common_part" + std::to_string(i) + ".u3dres";
        WriteBundle(cache / name, "part" + std::to_string(i));
        manifest[top].push_back(name);
        paths.push_back((cache / name).string());
    }
    WriteBundle(cache / top, "top");
    paths.push_back((cache / top).string());
    std::string json = engine::AssetBundleManifest::ToJson(manifest);
    engine::BundleWriter index;
    if (!index.Add({host::bundle_names::MANIFEST_ASSET.data(),
                    std::string(engine::AssetBundleManifest::TYPE_NAME),
                    std::vector<uint8_t>(json.begin(), json.end()),
                    {}}) ||
        !index.WriteFile((cache / host::bundle_names::MANIFEST_BUNDLE).string()))
        throw std::runtime_error("cannot write the manifest bundle");

    {
        host::AssetBundleCache bundles;
        bundles.Initialize();
        if (bundles.LoadAssetBundle(top) == nullptr || bundles.OpenBundleNames().size() != paths.size()) {
            state.SkipWithError("the bundle or its dependencies did not open");
        } else {
            bundles.UnloadAssetBundle(top);
            skiff::bench::MeasureRatio(
                state, static_cast<double>(paths.size()),
                [&] {
                    benchmark::DoNotOptimize(bundles.LoadAssetBundle(top));
                    bundles.UnloadAssetBundle(top);
                },
                [&] { benchmark::DoNotOptimize(ReadDescriptions(paths)); });
            if (!bundles.OpenBundleNames().empty()) state.SkipWithError("a bundle stayed open");
        }
    }
    fs::remove_all(root);
}
BENCHMARK(BM_BundleOpen)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
