// Material properties and their JSON form.
#include "engine/assets/Material.h"
#include "engine/assets/JsonLimits.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace skiff::engine {

// Reads a material from JSON, looks its properties up by name and writes it back in the same form.
// Parse sends the bytes through the bounded JSON reader, then checks each value before storing it,
// so a failure at any point returns an error and never a half-filled material. Lookups do not
// insert: a missing property gives a default, and a caller that must tell a stored default from an
// absent property asks HasFloat or HasColor.
float Material::GetFloat(const std::string& property) const {
    auto found = mFloats.find(property);
    return found == mFloats.end() ? 0.0f : found->second;
}

Color Material::GetColor(const std::string& property) const {
    auto found = mColors.find(property);
    return found == mColors.end() ? Color::White() : found->second;
}

// The maps are copied by value, so later changes to either material leave the other alone. The
// copy also keeps the asset name.
std::shared_ptr<Material> Material::Clone() const {
    auto copy = std::make_shared<Material>(mShaderName, Name());
    copy->mFloats = mFloats;
    copy->mColors = mColors;
    return copy;
}

// Only "shader" is required, and keys other than the three read here are ignored.
Result<std::shared_ptr<Material>> Material::Parse(std::span<const uint8_t> bytes, std::string name) {
    auto parsed = SKIFF_TRY(ParseBoundedJson(bytes, "material '" + name + "'"));
    const nlohmann::json& json = parsed;
    auto fail = [&](const std::string& what) { return MakeError("material '" + name + "': " + what); };
    if (!json.is_object()) return fail("not a JSON object");
    auto shader = json.find("shader");
    if (shader == json.end() || !shader->is_string()) return fail("'shader' must be a string");
    auto material = std::make_shared<Material>(shader->get<std::string>(), std::move(name));

    if (auto floats = json.find("floats"); floats != json.end()) {
        if (!floats->is_object()) return fail("'floats' must be an object");
        for (const auto& [key, value] : floats->items()) {
            // Finiteness is tested after narrowing to float: 1e300 is a finite double but becomes
            // infinite as a float, so it is refused.
            if (!value.is_number() || !std::isfinite(value.get<float>())) // as kept: a float
                return fail("float '" + key + "' is not a number");
            material->mFloats[key] = value.get<float>();
        }
    }
    if (auto colors = json.find("colors"); colors != json.end()) {
        if (!colors->is_object()) return fail("'colors' must be an object");
        for (const auto& [key, value] : colors->items()) {
            if (!value.is_array() || value.size() != 4) return fail("colour '" + key + "' must be [r, g, b, a]");
            float channel[4];
            for (size_t i = 0; i < 4; ++i) {
                if (!value[i].is_number() || !std::isfinite(value[i].get<float>())) {
                    return fail("colour '" + key + "' has a channel that is not a number");
                }
                channel[i] = value[i].get<float>();
            }
            material->mColors[key] = Color{channel[0], channel[1], channel[2], channel[3]};
        }
    }
    return material;
}

std::string Material::ToJson() const {
    nlohmann::json json;
    json["shader"] = mShaderName;
    // Set before the loop so that a material without floats still writes an empty object.
    json["floats"] = nlohmann::json::object();
    for (const auto& [key, value] : mFloats) json["floats"][key] = value;
    json["colors"] = nlohmann::json::object();
    for (const auto& [key, c] : mColors) json["colors"][key] = {c.r, c.g, c.b, c.a};
    return json.dump();
}

} // namespace skiff::engine
