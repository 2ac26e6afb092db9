// Script reading from the script bundles and the loose configuration tables.
#include "host/scripting/LuaLoader.h"

#include "engine/assets/TextAsset.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/io/SafePath.h"
#include "engine/loop/App.h"
#include "host/core/AppFacade.h"
#include "host/core/GameConst.h"
#include "host/resources/AssetBundleNaming.h"
#include "host/sdk/KOLTAGAMESDK.h"

#include <algorithm>
#include <cctype>

namespace skiff::host {

namespace {

std::string Lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

constexpr std::string_view CONFIG_TABLE_PREFIX = "configtable"; // sic: a fixed name

} // namespace

LuaLoader::LuaLoader() : LuaLoader(GameConst::Is32Bit() ? PointerSize::Bits32 : PointerSize::Bits64) {}

LuaLoader::LuaLoader(PointerSize pointerSize)
    : Prefix(PrefixFor(pointerSize)), Asset(AppFacade::Instance().GetManager<AssetGameMgr>()) {
    bundleMode = true;
    if (engine::App::Current() != nullptr) Adapter = &KOLTAGAMESDK::GetInstance();
}

std::string LuaLoader::GetAssetPath(std::string_view name) {
    return (GameConst::GameState ? GameConst::AssetsPath() : GameConst::CachePath()) + std::string(name);
}

void LuaLoader::InitBundles() {
    if (!bundleMode) return;
    AssetGameMgr* assets = Asset.Get();
    SKIFF_LOG_RETURN_IF(assets == nullptr, engine::Log::Error,
                        "LuaLoader: no asset-bundle manager, so no script bundles");
    const std::string configBundle(bundle_names::LUA_CONFIG_BUNDLE);
    ListProblem.clear();
    engine::AssetBundle* config = assets->LoadAssetBundle(configBundle);
    if (config == nullptr) {
        ListProblem = "the script list '" + configBundle + "' does not open"; // the manager has logged why
        return;
    }
    std::string list;
    // The list only names bundles, so a payload past the bound is refused from the bundle's own records,
    // before anything is inflated: a tiny bundle can declare (and hold) hundreds of megabytes.
    uint64_t declared = 0;
    for (const engine::AssetDescription& asset : config->Description().assets) declared += asset.size;
    if (declared > MAX_SCRIPT_LIST_BYTES) {
        ListProblem = "the script list in '" + configBundle + "' holds " + std::to_string(declared) +
                      " bytes, more than the " + std::to_string(MAX_SCRIPT_LIST_BYTES) + " a list of bundle names may";
        engine::Log::Error("LuaLoader: " + ListProblem);
    } else if (auto text = config->LoadAsset<engine::TextAsset>(bundle_names::LUA_CONFIG_ASSET)) {
        list = std::string(text->Text());
    } else {
        ListProblem = "'" + configBundle + "' has no text '" + std::string(bundle_names::LUA_CONFIG_ASSET) + "'";
        engine::Log::Error("LuaLoader: " + ListProblem);
    }
    // Closed again at once: its count goes back to where it was before the read.
    assets->UnloadAssetBundle(configBundle);

    for (const std::string& name : ListedBundles(list, Prefix))
        if (engine::AssetBundle* bundle = assets->LoadAssetBundle(name)) AddBundle(name, bundle);
}

std::vector<std::string> LuaLoader::ListedBundles(std::string_view list, std::string_view prefix) {
    const std::string lowered = Lowered(std::string(prefix));
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find('\n', start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view line = list.substr(start, end - start);
        start = end + 1;
        if (!line.starts_with(lowered)) continue; // blank lines and the other architecture's bundles
        names.emplace_back(line);
    }
    return names;
}

std::optional<std::vector<uint8_t>> LuaLoader::ReadFile(std::string_view fileName) {
    if (!bundleMode) return ReadFromSearchPaths(fileName);
    if (fileName.starts_with(CONFIG_TABLE_PREFIX)) return ReadConfigTable(fileName);
    return ReadFromBundles(fileName);
}

std::optional<std::vector<uint8_t>> LuaLoader::ReadConfigTable(std::string_view fileName) const {
    std::string file = Prefix + "/" + std::string(fileName);
    std::replace(file.begin(), file.end(), '/', '_');
    file = Lowered(file + std::string(EXT));
    // With every "/" gone the name is one segment; the check keeps out the rest (NUL bytes, control
    // characters) that would make the file system read another file.
    if (!engine::IsSafeRelativePath(file)) return std::nullopt;
    return ReadWholeFile(GetAssetPath(file));
}

std::optional<std::vector<uint8_t>> LuaLoader::ReadFromBundles(std::string_view fileName) {
    AssetGameMgr* assets = Asset.Get();
    if (assets == nullptr) return std::nullopt;
    std::optional<std::string> bundleName = assets->GetAssetBundleName(Prefix + "/" + std::string(fileName));
    if (!bundleName) return std::nullopt; // logged by the naming rules
    engine::AssetBundle* bundle = FindBundle(Lowered(*bundleName));
    if (bundle == nullptr) return std::nullopt;
    auto text = bundle->LoadAsset<engine::TextAsset>(std::string(AssetNameOf(fileName)) + std::string(EXT));
    if (!text) return std::nullopt;
    std::span<const uint8_t> bytes = text->Bytes();
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    // The source is not kept twice: the state compiles the copy, and the asset goes at once.
    AssetBundleCache::UnloadAsset(text.get());
    return copy;
}

} // namespace skiff::host
