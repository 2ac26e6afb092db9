#pragma once
// Material: a shader name with float and colour properties by name. Stored in bundles as JSON:
//   {"shader": "Custom/OutlineEx", "floats": {"_sizeX": 0.5}, "colors": {"_Color": [r, g, b, a]}}
// ("floats" and "colors" are optional; colour channels are 0..1).

#include "engine/assets/Asset.h"
#include "engine/base/Math.h"
#include "engine/base/Result.h"

#include <map>
#include <memory>
#include <span>
#include <string>

namespace skiff::engine {

class Material : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "material";

    explicit Material(std::string shaderName, std::string name = {})
        : Asset(std::move(name)), mShaderName(std::move(shaderName)) {}

    [[nodiscard]] static Result<std::shared_ptr<Material>> Parse(std::span<const uint8_t> json, std::string name = {});
    // The JSON form Parse reads (keys sorted, so equal materials give equal bytes).
    std::string ToJson() const;

    // A separate material with the same shader and properties (a widget's own copy).
    std::shared_ptr<Material> Clone() const;

    std::string_view TypeName() const override { return TYPE_NAME; }
    const std::string& ShaderName() const { return mShaderName; }
    void SetShaderName(std::string shaderName) { mShaderName = std::move(shaderName); }

    bool HasFloat(const std::string& property) const { return mFloats.contains(property); }
    // Unknown properties read as 0 and as white.
    float GetFloat(const std::string& property) const;
    void SetFloat(const std::string& property, float value) { mFloats[property] = value; }
    bool HasColor(const std::string& property) const { return mColors.contains(property); }
    Color GetColor(const std::string& property) const;
    void SetColor(const std::string& property, Color value) { mColors[property] = value; }

    const std::map<std::string, float>& Floats() const { return mFloats; }
    const std::map<std::string, Color>& Colors() const { return mColors; }

private:
    std::string mShaderName;
    std::map<std::string, float> mFloats;
    std::map<std::string, Color> mColors;
};

} // namespace skiff::engine
