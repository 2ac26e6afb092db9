// The table of asset loaders; built-in types are answered without the lock.
#include "engine/assets/AssetTypeRegistry.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetNames.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"

#include <map>
#include <mutex>

namespace skiff::engine {

namespace {

// Maps a type name to a function that makes an object from bytes. Built-in types are matched by
// comparison and need no shared state; extra types live in a map behind a mutex. Register refuses
// the built-in names, so the two sets never overlap and Find can try the built-in ones first.
template <typename T>
Result<std::shared_ptr<Object>> Upcast(Result<std::shared_ptr<T>> loaded) {
    return std::shared_ptr<Object>(SKIFF_TRY(std::move(loaded)));
}

std::optional<AssetLoader> BuiltInLoader(std::string_view type) {
    if (type == TextAsset::TYPE_NAME) {
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Object>> {
            return std::shared_ptr<Object>(std::make_shared<TextAsset>(name, std::move(bytes)));
        });
    }
    if (type == Texture::TYPE_NAME) {
        // The vector is passed without a move and freed when the loader returns; the audio, video
        // and font loaders below move it on instead, handing over the buffer.
        return AssetLoader(
            [](std::vector<uint8_t> bytes, const std::string& name) { return Upcast(Texture::Decode(bytes, name)); });
    }
    if (type == Material::TYPE_NAME) {
        return AssetLoader(
            [](std::vector<uint8_t> bytes, const std::string& name) { return Upcast(Material::Parse(bytes, name)); });
    }
    if (type == Shader::TYPE_NAME) {
        // The return type is spelled out because the body returns an error from SKIFF_TRY and a
        // pointer at the end, which could not be deduced as one type.
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) -> Result<std::shared_ptr<Object>> {
            auto shader = SKIFF_TRY(Shader::Parse(bytes, name));
            // Reached only by a shader that parsed. It has been published even if the bundle then
            // rejects the group over a sub-asset.
            Shader::Publish(shader);
            return std::shared_ptr<Object>(std::move(shader));
        });
    }
    if (type == AudioClip::TYPE_NAME) {
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) {
            return Upcast(AudioClip::Load(std::move(bytes), name));
        });
    }
    if (type == VideoClip::TYPE_NAME) {
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) {
            return Upcast(VideoClip::Load(std::move(bytes), name));
        });
    }
    if (type == Font::TYPE_NAME) {
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) {
            return Upcast(Font::Load(std::move(bytes), name));
        });
    }
    if (type == AssetBundleManifest::TYPE_NAME) {
        return AssetLoader([](std::vector<uint8_t> bytes, const std::string& name) {
            return Upcast(AssetBundleManifest::Parse(bytes, name));
        });
    }
    return std::nullopt;
}

struct Registry {
    std::mutex mutex;
    // std::less<> lets Find look up a string_view without building a std::string.
    std::map<std::string, AssetLoader, std::less<>> extra;
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

} // namespace

bool AssetTypeRegistry::IsBuiltIn(std::string_view typeName) {
    // "sprite" has no loader, so it is named here to keep Register from accepting one.
    return BuiltInLoader(typeName).has_value() || typeName == "sprite";
}

bool AssetTypeRegistry::Register(const std::string& typeName, AssetLoader loader) {
    // An empty loader is refused because calling an empty std::function throws. These tests touch
    // no shared state and so come before the lock.
    if (!IsValidTypeName(typeName) || IsBuiltIn(typeName) || !loader) return false;
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    // Replacing a loader affects later lookups only; objects already made stay as they are.
    registry.extra[typeName] = std::move(loader);
    return true;
}

// Removing an unknown name does nothing. Assets of a removed type load as text assets from then
// on.
void AssetTypeRegistry::Unregister(const std::string& typeName) {
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    registry.extra.erase(typeName);
}

std::optional<AssetLoader> AssetTypeRegistry::Find(std::string_view typeName) {
    if (auto builtIn = BuiltInLoader(typeName)) return builtIn;
    auto& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    auto found = registry.extra.find(typeName);
    if (found == registry.extra.end()) return std::nullopt;
    // Returned as a copy, so the loader runs after the lock is released: it may use the registry
    // itself, and an Unregister meanwhile cannot pull it away.
    return found->second;
}

} // namespace skiff::engine
