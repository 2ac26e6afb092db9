#pragma once
// Templates: screen-object trees described as JSON, built into detached trees and attached to the scene;
// and cloning of live trees. Both copy component fields through the registry's field tables and remap
// references that point into the source tree onto the new tree.
//
// An object is {"name": text, "tag": text, "active": bool, "components": [...], "children": [...]};
// only "name" is required. A component is {"type": registered name, FIELD: value, ...}; a first
// component of type "Transform" or "RectTransform" sets the object's transform. Values by field kind:
// bool, integer, number, text; vectors and rectangles as arrays of numbers ([x, y], [x, y, z],
// [x, y, width, height]); colours as [r, g, b, a] in 0..1 or "#RRGGBB" / "#RRGGBBAA"; references as
// {"ref": "Child/Path"} relative to the template's root ("" or "." for the root itself; a leading "/"
// starts from the scene's roots); asset references as {"asset": name, ...}, handed to an asset resolver.
// A scene is {"scene": name, "objects": [object, ...]}.

#include "engine/base/Result.h"
#include "engine/object/ComponentRegistry.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class ScreenObject;
class World;

class Template {
public:
    // Checks the JSON's shape (not yet the component types, which depend on the registry).
    static Result<std::shared_ptr<const Template>> Parse(std::string name, std::string_view jsonText);
    static Result<std::shared_ptr<const Template>> FromJson(std::string name, nlohmann::json json);

    const std::string& Name() const { return mName; }
    bool IsScene() const { return mJson.contains("objects"); }
    const nlohmann::json& Json() const { return mJson; }

    // Only Parse and FromJson make templates (the tag keeps the constructor theirs).
    struct Checked {
        explicit Checked() = default;
    };
    Template(Checked, std::string name, nlohmann::json json) : mName(std::move(name)), mJson(std::move(json)) {}

private:
    std::string mName;
    nlohmann::json mJson;
};

// Turns an asset reference of a template ({"asset": ...}) into an object; nullptr when it leads
// nowhere. `field` says which asset type is expected.
using AssetResolver = std::function<Object*(const nlohmann::json& reference, const FieldInfo& field)>;

// Builds a template into a detached tree. Errors name the template, the object path and the field.
Result<std::unique_ptr<ScreenObject>> BuildTemplate(World& world, const Template& source,
                                                    const AssetResolver& assets = {});
// Builds the roots of a scene template.
Result<std::vector<std::unique_ptr<ScreenObject>>> BuildScene(World& world, const Template& scene,
                                                              const AssetResolver& assets = {});

// Builds and attaches a template under `parent` (nullptr: the scene root); the instance is named
// "NAME(Clone)". On error it logs, leaves nothing in the scene and returns nullptr.
ScreenObject* Instantiate(World& world, const Template& source, ScreenObject* parent, const AssetResolver& assets = {});

// Clones a live (or detached) tree under `parent`; the clone is named "NAME(Clone)". Components whose
// type is not registered cannot be copied: the clone fails, logs and returns nullptr.
ScreenObject* Instantiate(World& world, const ScreenObject& original, ScreenObject* parent);

} // namespace skiff::engine
