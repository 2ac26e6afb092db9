#pragma once
// The shaders and materials the content ships in demo/content/Shaders, packed into a bundle in memory
// and loaded, as a game's bundle would load them.

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleWriter.h"
#include "support/AssetFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace skiff::host::testing {

inline std::string ContentShaderPath(const std::string& file) {
    return std::string(SKIFF_SOURCE_DIR) + "/demo/content/Shaders/" + file;
}

// A bundle holding the named files of the content's Shaders folder ("OutlineEx.shader"), each loaded.
inline std::unique_ptr<engine::AssetBundle> LoadContentShaders(const std::vector<std::string>& files) {
    engine::BundleWriter writer;
    for (const std::string& file : files) {
        const std::string type = file.ends_with(".mat") ? "material" : "shader";
        auto added = writer.Add({"shaders/" + file, type, engine::testing::ReadFileBytes(ContentShaderPath(file)), {}});
        EXPECT_TRUE(added.Ok()) << file;
    }
    auto bytes = writer.Build();
    EXPECT_TRUE(bytes.Ok());
    if (!bytes) return nullptr;
    auto bundle = engine::AssetBundle::OpenMemory(std::move(bytes).Value(), "shaders.u3dres");
    EXPECT_TRUE(bundle.Ok()) << bundle.ErrorText();
    if (!bundle) return nullptr;
    for (const std::string& file : files) {
        const std::string name = file.substr(0, file.rfind('.'));
        EXPECT_NE(bundle.Value()->LoadAsset(name, {}), nullptr) << file;
    }
    return std::move(bundle).Value();
}

} // namespace skiff::host::testing
