#pragma once
// The loaders of bundle asset types, by type name: the built-in ones (text, texture, material, shader,
// audio, video, font, manifest) and extra ones registered by higher layers (screen-object templates). Class-wide:
// a type is known to every bundle of the process, as its loader is part of the program.

#include "engine/base/Result.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

// Makes an object from an asset's payload. `name` is the object name (the asset's file name without
// extension). A loader returns an error (or a null pointer) for bytes it cannot use; it must not throw.
// Objects that derive from Asset can be destroyed by their bundle's Unload(true); others are only released.
using AssetLoader = std::function<Result<std::shared_ptr<Object>>(std::vector<uint8_t> bytes, const std::string& name)>;

class AssetTypeRegistry {
public:
    // Adds or replaces the loader of an extra type. Refuses (returns false) a bad type name, a built-in
    // type and "sprite", whose objects are made from their texture.
    static bool Register(const std::string& typeName, AssetLoader loader);
    static void Unregister(const std::string& typeName);

    // The loader for the type; none for an unknown type, whose payload then loads as a TextAsset.
    static std::optional<AssetLoader> Find(std::string_view typeName);
    static bool IsBuiltIn(std::string_view typeName);
};

} // namespace skiff::engine
