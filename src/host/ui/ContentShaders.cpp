// Loading the widgets' content shaders on first use.
#include "host/ui/ContentShaders.h"

#include "engine/assets/Shader.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"

namespace skiff::host::content_shaders {

bool Ensure(const std::string& shaderName, std::string_view assetPath) {
    if (engine::Shader::Find(shaderName) != nullptr) return true;
    AssetGameMgr* assets = MgrUtil::GetAssetGameMgr();
    if (assets == nullptr) return false;
    // Loading publishes the shader under its name; the manager logs a path it cannot resolve.
    assets->LoadAsset<engine::Shader>(assetPath);
    return engine::Shader::Find(shaderName) != nullptr;
}

} // namespace skiff::host::content_shaders
