// Writing the bundles, manifest, configuration and script list of a checked pack plan.
#include "tools/Pack.h"

#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/BundleDescription.h"
#include "engine/assets/BundleWriter.h"
#include "engine/assets/Texture.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetBundleNaming.h"
#include "tools/FileTree.h"
#include "tools/PackPlan.h"
#include "tools/Progress.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace skiff::tools {

namespace fs = std::filesystem;
namespace names = host::bundle_names;

namespace {

std::vector<uint8_t> BytesOf(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// One asset made from text, for the tool's own bundles.
std::vector<engine::BundleAssetInput> OneAsset(std::string_view name, std::string_view type, std::string_view payload) {
    std::vector<engine::BundleAssetInput> assets(1);
    assets[0].name = name;
    assets[0].type = type;
    assets[0].bytes = BytesOf(payload);
    return assets;
}

// Returns the exit code, so `Pack` can return the call itself. `Pack` calls it only before the
// staging folder is made, which is why the message can say that nothing was written; later steps
// print their own errors.
int Fail(std::ostream& err, const std::vector<std::string>& errors) {
    for (const std::string& error : errors) err << "pack: " << error << "\n";
    err << "pack: " << errors.size() << (errors.size() == 1 ? " problem" : " problems") << ", nothing written\n";
    return 1;
}

int Fail(std::ostream& err, const std::string& error) { return Fail(err, std::vector<std::string>(1, error)); }

// Writes files into one folder and adds up their sizes. Its methods print the reason for a failure
// themselves and return false, so the caller only has to stop.
class Writer {
public:
    Writer(const fs::path& outDir, std::ostream& err) : mOutDir(outDir), mErr(err) {}

    bool Bundle(const std::string& file, std::vector<engine::BundleAssetInput> assets) {
        engine::BundleWriter writer;
        for (auto& asset : assets) {
            auto added = writer.Add(std::move(asset));
            // The first refused asset ends the bundle before `WriteFile` is reached, so no file is
            // made from a partial set.
            if (!added) return Failed("'" + file + "': " + added.ErrorText());
        }
        auto written = writer.WriteFile((mOutDir / file).string());
        if (!written) return Failed("'" + file + "': " + written.ErrorText());
        Count(file);
        return true;
    }

    bool Loose(const std::string& file, const std::vector<uint8_t>& bytes) {
        std::string error;
        // The string is built from the iterator range, so zero bytes in the payload are kept.
        if (!WriteFileAtomically(mOutDir / file, std::string(bytes.begin(), bytes.end()), error)) return Failed(error);
        Count(file);
        return true;
    }

    uint64_t Bytes() const { return mBytes; }

private:
    bool Failed(const std::string& text) {
        mErr << "pack: " << text << "\n";
        return false;
    }
    void Count(const std::string& file) {
        std::error_code failure;
        uint64_t size = fs::file_size(mOutDir / file, failure);
        // The size only feeds the summary line, so a file whose size cannot be read is left out of
        // the sum and does not fail the run.
        if (!failure) mBytes += size;
    }

    // `Pack` passes the staging folder here, not the final output folder.
    fs::path mOutDir;
    std::ostream& mErr;
    uint64_t mBytes = 0;
};

// Lies inside the output folder, so that moving a file out of it is a rename and not a copy
// between file systems.
constexpr const char* STAGING_FOLDER = ".pack-staging";

// The folder the files are written to before they are moved into the output folder; removed with what
// is left in it when the run ends.
class Staging {
public:
    explicit Staging(fs::path path) : mPath(std::move(path)) {}
    // Runs on every return from `Pack` after the object exists, with success or without. The
    // error_code form keeps a failed removal from throwing out of the destructor.
    ~Staging() {
        std::error_code ignored;
        fs::remove_all(mPath, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    const fs::path& Path() const { return mPath; }

    bool Create(std::ostream& err) {
        std::error_code failure;
        // A folder that does not exist is no error for `remove_all`, so a first run passes here as
        // well.
        fs::remove_all(mPath, failure); // what an interrupted earlier run left
        // Makes one level only, so the output folder has to exist already; `Pack` creates it just
        // before.
        if (!failure) fs::create_directory(mPath, failure);
        if (failure)
            err << "pack: cannot create the staging folder '" << mPath.string() << "': " << failure.message() << "\n";
        return !failure;
    }

    // Renames every staged file over its name in `outDir` (names sorted, so runs move in one order).
    bool MoveInto(const fs::path& outDir, std::ostream& err) {
        // The names are collected before anything is renamed, because changing a folder while
        // iterating over it leaves open which entries the iterator still shows.
        std::vector<fs::path> files;
        std::error_code failure;
        for (fs::directory_iterator entry(mPath, failure), end; !failure && entry != end; entry.increment(failure)) {
            files.push_back(entry->path());
        }
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            // Covers a failed listing as well as a failed rename. Stopping at once keeps the
            // reason for the message below, since the next successful rename would clear
            // `failure`.
            if (failure) break;
            // Replaces a file of the same name. Files in `outDir` that this run does not make are
            // left where they are.
            fs::rename(file, outDir / file.filename(), failure);
        }
        if (failure)
            err << "pack: cannot move the written files into '" << outDir.string() << "': " << failure.message()
                << "\n";
        return !failure;
    }

private:
    fs::path mPath;
};

// Reads with the same size limit as `CheckAssets`. That check keeps no payloads, so each file is
// read again here and can still fail if it changed in between.
bool ReadInto(const fs::path& path, std::vector<uint8_t>& bytes, std::ostream& err) {
    std::string error;
    if (ReadWholeFile(path, engine::MAX_BUNDLE_ENTRY_BYTES, bytes, error)) return true;
    err << "pack: " << error << "\n";
    return false;
}

} // namespace

int Pack(const std::string& contentDir, const std::string& outDir, std::ostream& out, std::ostream& err,
         const ExtraComponents& extra) {
    if (IsSameOrInside(outDir, contentDir)) {
        return Fail(err, "the output folder '" + outDir + "' lies inside the content tree '" + contentDir +
                             "'; a later pack would read its bundles as content");
    }
    const std::string& extension = host::GameConst::RES_EXTENSION;
    PackPlan plan = PlanPack(contentDir, extension);
    // Stops before the costly decoding when the tree itself is badly laid out.
    if (!plan.errors.empty()) return Fail(err, plan.errors);
    TemplateCheck templates(extra);
    CheckAssets(plan, out, templates);
    // Has to follow `CheckAssets`, which fills in the references this step resolves. Both add to
    // `plan.errors`, so their problems are reported together below.
    auto dependencies = BundleDependencies(plan, extension);
    if (!plan.errors.empty()) return Fail(err, plan.errors);

    // Everything is written into a staging folder first and moved into place only when all of it was
    // written, so a failure half-way (a full disk) leaves the output folder as it was.
    std::error_code failure;
    fs::create_directories(outDir, failure);
    if (failure) return Fail(err, "cannot create the output folder '" + outDir + "': " + failure.message());
    Staging staging(fs::path(outDir) / STAGING_FOLDER);
    if (!staging.Create(err)) return 1;

    // ---- Content bundles, file by file in name order ----
    std::map<std::string, std::vector<const PlannedAsset*>> byFile;
    // The map holds pointers into `plan.assets`, so that vector must not grow or shrink until the
    // bundles are written.
    for (const PlannedAsset& asset : plan.assets) byFile[asset.file].push_back(&asset);
    Writer writer(staging.Path(), err);
    // The 3 stands for the tool's own bundles: 10 bundle files and 2 loose scripts give a total of
    // 15.
    Progress progress(out, "pack: wrote", byFile.size() + plan.looseFiles.size() + 3);
    size_t done = 0;
    for (const auto& [file, assets] : byFile) {
        progress.Report(done++);
        std::vector<engine::BundleAssetInput> inputs;
        for (const PlannedAsset* asset : assets) {
            engine::BundleAssetInput input;
            input.name = asset->name;
            input.type = asset->type;
            if (!ReadInto(asset->fullPath, input.bytes, err)) return 1;
            // A texture also carries a sprite covering the whole picture, named like the texture
            // without its extension. Width and height were set when `CheckAssets` decoded it: a 64
            // by 32 picture gives the rectangle 0, 0, 64, 32.
            if (asset->type == engine::Texture::TYPE_NAME) {
                engine::SubAssetDescription sprite;
                sprite.name = std::string(host::AssetNameOf(asset->name));
                sprite.type = "sprite";
                sprite.shape.rect =
                    engine::Rect{0, 0, static_cast<float>(asset->width), static_cast<float>(asset->height)};
                input.subAssets.push_back(std::move(sprite));
            }
            inputs.push_back(std::move(input));
        }
        if (!writer.Bundle(file, std::move(inputs))) return 1;
    }
    for (const PlannedLooseFile& loose : plan.looseFiles) {
        progress.Report(done++);
        std::vector<uint8_t> bytes;
        if (!ReadInto(loose.fullPath, bytes, err) || !writer.Loose(loose.file, bytes)) return 1;
    }

    // ---- The tool's own bundles ----
    std::set<std::string> scriptBundles = ScriptBundles(plan);
    std::string luaConfig;
    // The line feed goes between names and not after the last, so bundles "a" and "b" give two
    // lines and no empty third. Without script bundles the text is empty.
    for (const std::string& bundle : scriptBundles) luaConfig += (luaConfig.empty() ? "" : "\n") + bundle;
    // Indexing the map is enough to add an entry with no dependencies. It must happen before
    // `ToJson`, or the manifest would not list these two bundles.
    dependencies[std::string(names::LUA_CONFIG_BUNDLE)];
    dependencies[std::string(names::ASSET_CONFIG_BUNDLE)];
    std::string manifest = engine::AssetBundleManifest::ToJson(dependencies);

    bool ok =
        writer.Bundle(std::string(names::ASSET_CONFIG_BUNDLE),
                      OneAsset(names::ASSET_CONFIG_ASSET, "text", plan.configText)) &&
        writer.Bundle(std::string(names::LUA_CONFIG_BUNDLE), OneAsset(names::LUA_CONFIG_ASSET, "text", luaConfig)) &&
        writer.Bundle(std::string(names::MANIFEST_BUNDLE),
                      OneAsset(names::MANIFEST_ASSET, engine::AssetBundleManifest::TYPE_NAME, manifest));
    // Nothing reaches the output folder under its final name before this point.
    if (!ok || !staging.MoveInto(outDir, err)) return 1;

    out << "pack: " << plan.assets.size() << " assets in " << byFile.size() << " bundle files (" << scriptBundles.size()
        << " of scripts), " << plan.looseFiles.size() << " loose scripts, index, asset configuration and script list; "
        << writer.Bytes() << " bytes written to " << outDir << "\n";
    return 0;
}

} // namespace skiff::tools
