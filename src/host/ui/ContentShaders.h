#pragma once
// The shaders some widgets draw with ship as content, in the "Shaders" folder of the game's bundles
// (demo/content/Shaders holds them; names are unique within the folder, the asset name being the file
// name without extension). A widget that needs one loads it through the asset-bundle manager
// the first time, unless a bundle already loaded it; the bundle keeps it alive from then on.

#include <string>
#include <string_view>

namespace skiff::host::content_shaders {

inline constexpr std::string_view OUTLINE_EX_PATH = "Shaders/OutlineEx.shader";
inline constexpr std::string_view MASK_HOLLOW_SHADER_PATH = "Shaders/MaskHollowShader.shader";
// sic: the file name the content uses
inline constexpr std::string_view MASK_HOLLOW_MATERIAL_PATH = "Shaders/MaskHollow.mat";

// True when a shader of this name is loaded, after trying the asset path once if it was not.
bool Ensure(const std::string& shaderName, std::string_view assetPath);

} // namespace skiff::host::content_shaders
