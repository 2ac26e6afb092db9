#pragma once
// The resources built into the application package (not asset bundles): object templates and scenes by
// name. Class-wide, as the package itself is: the application registers them once at launch.

#include "engine/object/Template.h"

#include <memory>
#include <string>

namespace skiff::host {

class BuiltinResources {
public:
    static void Register(std::string name, std::string text);
    // The text of a resource, or nullptr when there is none of that name.
    static const std::string* FindText(const std::string& name);
    // The resource parsed as a template (cached); nullptr, logging why, when it is missing or malformed.
    static std::shared_ptr<const engine::Template> LoadTemplate(const std::string& name);
};

} // namespace skiff::host
