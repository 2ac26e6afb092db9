// Opening bundles, finding assets by name, loading them once and closing with or without their objects.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/Asset.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/AssetPool.h"
#include "engine/assets/AssetTypeRegistry.h"
#include "engine/assets/JsonLimits.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/io/Guard.h"
#include "engine/io/Log.h"

#include <exception>

namespace skiff::engine {

namespace {

// Opening turns a file or byte vector into an archive plus a parsed description whose entries have
// been checked. A search maps a name and type to an index in that description, and the same index
// picks the slot in mLoaded, which is filled from the archive on first use and reused while its
// main object is alive. Assets load as a group, main object and sub-assets together, so asking for
// one sprite brings in its texture and siblings. Unload empties the slots and drops the archive;
// the null archive is the closed state that both load functions test before touching a slot.
std::string Describe(const std::string& bundleName) { return "AssetBundle '" + bundleName + "'"; }

// Objects that do not derive from Asset pass through untouched and merely lose a share when the
// caller's pointer goes. A null pointer is skipped too, as the cast of null gives null.
void DestroyObject(const std::shared_ptr<Object>& object) {
    if (auto* asset = dynamic_cast<Asset*>(object.get())) asset->Destroy();
}

// The cast is the check that the main object can carry sub-assets: a text asset that lists any
// gives the error here, and ReadGroup then fails the whole asset.
Result<std::shared_ptr<Object>> MakeSprite(const std::shared_ptr<Object>& main, const SubAssetDescription& sub) {
    auto texture = std::dynamic_pointer_cast<Texture>(main);
    if (texture == nullptr) return MakeError("sub-asset '" + sub.name + "' needs a texture");
    auto sprite = SKIFF_TRY(Sprite::Create(texture, sub.shape, sub.name));
    return std::shared_ptr<Object>(std::move(sprite));
}

} // namespace

// ---- Opening ----

AssetBundle::AssetBundle(Key, std::string name, std::unique_ptr<BundleArchive> archive, BundleDescription description)
    : Object(std::move(name)), mArchive(std::move(archive)), mDescription(std::move(description)),
      mLoaded(mDescription.assets.size()) {}

AssetBundle::~AssetBundle() = default;

Result<std::unique_ptr<AssetBundle>> AssetBundle::OpenFile(const std::string& path) {
    // Only '/' separates directories here, so "data/ui.bin" is named "ui.bin", while a path
    // written with backslashes alone is kept whole.
    std::string name(AssetFileName(path));
    auto archive = SKIFF_TRY_PREFIXED(BundleArchive::OpenFile(path), Describe(name) + ": cannot open '" + path + "': ");
    return Open(std::move(archive), name);
}

Result<std::unique_ptr<AssetBundle>> AssetBundle::OpenMemory(std::vector<uint8_t> bytes, const std::string& name) {
    auto archive = SKIFF_TRY_PREFIXED(BundleArchive::OpenMemory(std::move(bytes)), Describe(name) + ": ");
    return Open(std::move(archive), name);
}

// Both ways of opening end here, so a bundle from memory passes the same checks as one from a
// file.
Result<std::unique_ptr<AssetBundle>> AssetBundle::Open(std::unique_ptr<BundleArchive> archive,
                                                       const std::string& name) {
    std::string what = Describe(name);
    // No size is known for the description yet, so it is read against a fixed cap; payloads are
    // later read with the size the description gives.
    auto json = SKIFF_TRY_PREFIXED(archive->ReadEntryUpTo(BUNDLE_DESCRIPTION_ENTRY, MAX_ASSET_JSON_BYTES), what + ": ");
    auto description = SKIFF_TRY(ParseBundleDescription(json, what));
    // Every payload the description names must be there with the size it claims, so a bundle that opens
    // never surprises a later load with a missing entry.
    for (const AssetDescription& asset : description.assets) {
        SKIFF_TRY_PREFIXED(archive->CheckEntry(asset.entry, asset.size), what + ": asset '" + asset.name + "': ");
    }
    // std::make_unique needs a public constructor, and the Key argument is what keeps other code
    // from using it.
    return std::make_unique<AssetBundle>(Key{}, name, std::move(archive), std::move(description));
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path) {
    auto bundle = OpenFile(path);
    SKIFF_LOG_RETURN_IF(!bundle, Log::Error, bundle.ErrorText(), nullptr);
    return std::move(bundle).Value();
}

std::unique_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::vector<uint8_t> bytes, const std::string& name) {
    auto bundle = OpenMemory(std::move(bytes), name);
    SKIFF_LOG_RETURN_IF(!bundle, Log::Error, bundle.ErrorText(), nullptr);
    return std::move(bundle).Value();
}

// ---- Finding ----

bool AssetBundle::TypeFits(const AssetDescription& asset, std::string_view typeName) const {
    // The registry is asked at each search. An asset of type "npc" answers to "npc" at all times,
    // but to "text" only while no loader for "npc" is registered.
    if (typeName.empty() || typeName == asset.type) return true;
    // Extra types nobody registered a loader for come out as text assets, so they can be asked for so.
    return typeName == TextAsset::TYPE_NAME && !AssetTypeRegistry::Find(asset.type).has_value();
}

// An asset "ui/main/bg.png" is entered under "ui/main/bg.png", "bg.png" and "bg"; one named just
// "bg" is entered once.
void AssetBundle::BuildNameIndex() const {
    mNameIndexBuilt = true;
    const auto& assets = mDescription.assets;
    // Keys are stored as the description spells them, while Find lower-cases only the name it is
    // asked for, so the lookup relies on the description's names being lower case already.
    auto add = [&](std::string_view spelling, Match match) { mNameIndex[std::string(spelling)].push_back(match); };
    // Filled tier by tier, so each list is ordered by exactness: full path, then file name, then file name
    // without extension, then sub-asset names. A spelling equal to the tier before it is skipped, so no
    // asset is listed twice under one name.
    for (size_t i = 0; i < assets.size(); ++i) add(assets[i].name, {i, std::nullopt});
    for (size_t i = 0; i < assets.size(); ++i) {
        std::string_view file = AssetFileName(assets[i].name);
        if (file != assets[i].name) add(file, {i, std::nullopt});
    }
    for (size_t i = 0; i < assets.size(); ++i) {
        std::string_view stem = AssetStem(assets[i].name);
        // The comparison is with the file name, not the full path: "ui/bg" was already entered as
        // "bg" by the tier before, and its stem "bg" must not enter it again.
        if (stem != AssetFileName(assets[i].name)) add(stem, {i, std::nullopt});
    }
    for (size_t i = 0; i < assets.size(); ++i) {
        // A sub-asset keeps its parent's index as well as its own, because loading works on the
        // parent's whole group.
        for (size_t j = 0; j < assets[i].subAssets.size(); ++j) add(assets[i].subAssets[j].name, {i, j});
    }
}

std::optional<AssetBundle::Match> AssetBundle::Find(std::string_view name, std::string_view typeName) const {
    // Built at the first search: many bundles are opened only so that others' references resolve, or
    // to be closed again, and never searched by name.
    if (!mNameIndexBuilt) BuildNameIndex();
    auto found = mNameIndex.find(LowerAssetName(name));
    if (found == mNameIndex.end()) return std::nullopt;
    // The first entry of a fitting type wins, and a wrong type only moves the search on. If
    // texture "ui/bg.png" has a sprite "bg", asking for "bg" with no type gives the texture, and
    // asking with "sprite" passes over it to the sprite.
    for (const Match& match : found->second) {
        const AssetDescription& asset = mDescription.assets[match.asset];
        bool fits =
            match.sub ? typeName.empty() || typeName == asset.subAssets[*match.sub].type : TypeFits(asset, typeName);
        if (fits) return match;
    }
    return std::nullopt;
}

// Looks at the description only, so it stays true after Unload and for an asset whose payload
// fails to decode.
bool AssetBundle::Contains(std::string_view name) const { return Find(name, {}).has_value(); }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    for (const AssetDescription& asset : mDescription.assets) names.push_back(asset.name);
    return names;
}

// ---- Loading ----

std::string AssetBundle::Where(const AssetDescription& asset) const {
    return Describe(Name()) + ": asset '" + asset.name + "' (" + asset.type + ")";
}

// Gives a complete group or an error. Since LoadGroup stores only a success, a failed asset leaves
// no half-filled slot and is tried again at the next request.
Result<AssetBundle::Loaded> AssetBundle::ReadGroup(const AssetDescription& asset) const {
    auto bytes = SKIFF_TRY_PREFIXED(mArchive->ReadEntry(asset.entry, asset.size), Where(asset) + ": ");
    std::string objectName(AssetStem(asset.name));

    Loaded loaded;
    if (auto loader = AssetTypeRegistry::Find(asset.type)) {
        // Result needs some value before the try block; this one is either overwritten by the
        // loader's result or dropped by the return in the handler.
        Result<std::shared_ptr<Object>> made = MakeError("no result");
        try {
            made = (*loader)(std::move(bytes), objectName);
        } catch (const std::exception& error) {
            // Loaders are not supposed to throw; one that does still only fails its own asset.
            return MakeError(Where(asset) + ": loader threw: " + error.what());
        }
        loaded.main = SKIFF_TRY_PREFIXED(std::move(made), Where(asset) + ": ");
        // LoadGroup calls main->IsAlive() without a null test, so a null object must never reach a
        // slot.
        if (loaded.main == nullptr) return MakeError(Where(asset) + ": the loader made nothing");
    } else {
        loaded.main = std::make_shared<TextAsset>(objectName, std::move(bytes), asset.type);
    }
    for (const SubAssetDescription& sub : asset.subAssets) {
        auto sprite = SKIFF_TRY_PREFIXED(MakeSprite(loaded.main, sub), Where(asset) + ": ");
        // Appended in the description's order, which is what lets a sub index from Find be used
        // directly on subs.
        loaded.subs.push_back(std::move(sprite));
    }
    return loaded;
}

// The index must come from Find on a bundle that is still open. The returned pointer leads into
// mLoaded, which keeps its size until Unload clears it, so it must not be kept past that call.
AssetBundle::Loaded* AssetBundle::LoadGroup(size_t index) {
    const AssetDescription& asset = mDescription.assets[index];
    std::optional<Loaded>& slot = mLoaded[index];
    // A destroyed main object counts as not loaded: the group is read afresh and replaces the old
    // one, whose remaining holders keep the dead objects.
    if (slot && slot->main->IsAlive()) {
        // A sprite destroyed on its own (AssetPool::UnloadAsset) is cut again from the live texture.
        for (size_t j = 0; j < slot->subs.size(); ++j) {
            if (slot->subs[j]->IsAlive()) continue;
            auto sprite = MakeSprite(slot->main, asset.subAssets[j]);
            SKIFF_LOG_RETURN_IF(!sprite, Log::Error, Where(asset) + ": " + sprite.ErrorText(), nullptr);
            slot->subs[j] = std::move(sprite).Value();
        }
        return &*slot;
    }
    auto loaded = ReadGroup(asset);
    SKIFF_LOG_RETURN_IF(!loaded, Log::Error, loaded.ErrorText(), nullptr);
    slot = std::move(loaded).Value();
    return &*slot;
}

std::shared_ptr<Object> AssetBundle::LoadAsset(std::string_view name, std::string_view typeName) {
    std::string what = Describe(Name());
    SKIFF_LOG_RETURN_IF(IsUnloaded(), Log::Warning, what + ": unloaded, cannot load '" + std::string(name) + "'",
                        nullptr);
    auto match = Find(name, typeName);
    SKIFF_LOG_RETURN_IF(!match, Log::Warning,
                        what + ": no asset '" + std::string(name) + "'" +
                            (typeName.empty() ? std::string() : " of type '" + std::string(typeName) + "'"),
                        nullptr);
    Loaded* loaded = LoadGroup(match->asset);
    if (loaded == nullptr) return nullptr;
    return match->sub ? loaded->subs[*match->sub] : loaded->main;
}

std::vector<std::shared_ptr<Object>> AssetBundle::LoadAssetWithSubAssets(std::string_view name,
                                                                         std::string_view typeName) {
    SKIFF_LOG_RETURN_IF(IsUnloaded(), Log::Warning,
                        Describe(Name()) + ": unloaded, cannot load '" + std::string(name) + "'", {});
    auto match = Find(name, typeName);
    SKIFF_LOG_RETURN_IF(!match, Log::Warning, Describe(Name()) + ": no asset '" + std::string(name) + "'", {});
    Loaded* loaded = LoadGroup(match->asset);
    if (loaded == nullptr) return {};
    // A name that leads to a sub-asset gives that one object alone, without its texture or
    // siblings.
    if (match->sub) return {loaded->subs[*match->sub]};
    std::vector<std::shared_ptr<Object>> objects{loaded->main};
    objects.insert(objects.end(), loaded->subs.begin(), loaded->subs.end());
    return objects;
}

// ---- Closing ----

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    if (IsUnloaded()) return;
    // The shares are moved out and the bundle is closed before any object is destroyed, so code
    // reached from Destroy already finds it unloaded.
    std::vector<std::shared_ptr<Object>> objects;
    for (auto& slot : mLoaded) {
        if (!slot) continue;
        // Sprites before their texture, so nothing ever sees a live sprite over a destroyed texture.
        for (auto& sub : slot->subs) objects.push_back(std::move(sub));
        objects.push_back(std::move(slot->main));
    }
    mLoaded.clear();
    // This makes IsUnloaded true. The description and name index remain, so names can still be
    // listed.
    mArchive.reset();
    if (unloadAllLoadedObjects) {
        for (const auto& object : objects) DestroyObject(object);
    } else {
        AssetPool::Keep(std::move(objects));
    }
}

} // namespace skiff::engine
