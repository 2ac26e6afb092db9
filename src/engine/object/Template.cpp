// Building templates into screen-object trees, and cloning trees, through the registry's field tables.
#include "engine/object/Template.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

#include <unordered_map>

namespace skiff::engine {

namespace {

using json = nlohmann::json;

// Deeper trees than this are refused rather than risk the stack on hostile input.
constexpr int MAX_DEPTH = 128;

// Turns JSON descriptions into detached object trees and copies existing trees. CheckObjectShape
// runs before a Template is made, which is why TreeBuilder can read names and component types
// without testing them again. Both building and cloning take two passes: first the whole tree is
// created, with its components noted in a list, then field values are set, so that a reference can
// point at an object created later than the one holding it. Failures travel up as Result errors,
// and the two Instantiate functions turn them into a log entry and nullptr, attaching the tree to
// its parent as their last step.
Result<void> CheckObjectShape(const std::string& templateName, const json& object, const std::string& path, int depth) {
    auto fail = [&](const std::string& what) {
        return MakeError("template '" + templateName + "': object '" + path + "': " + what);
    };
    // The root has depth 0, so a chain of 129 nested objects passes and the 130th is refused.
    // Testing this first ends the recursion before the deeper object is examined.
    if (depth > MAX_DEPTH) return fail("nesting deeper than " + std::to_string(MAX_DEPTH) + " levels");
    if (!object.is_object()) return fail("is not a JSON object");
    // The contains test must come first, because indexing a const JSON object with a key it lacks
    // is undefined behaviour.
    if (!object.contains("name") || !object["name"].is_string()) return fail("has no text field 'name'");
    if (object.contains("tag") && !object["tag"].is_string()) return fail("'tag' is not text");
    if (object.contains("active") && !object["active"].is_boolean()) return fail("'active' is not a bool");
    if (object.contains("components")) {
        const json& components = object["components"];
        if (!components.is_array()) return fail("'components' is not an array");
        for (const json& component : components)
            if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
                return fail("a component has no text field 'type'");
    }
    if (object.contains("children")) {
        const json& children = object["children"];
        if (!children.is_array()) return fail("'children' is not an array");
        for (const json& child : children) {
            // The child has not been checked yet, so its name is read with care; "?" takes its
            // place in the path when there is no usable name.
            std::string childPath = path + "/" +
                                    (child.is_object() && child.contains("name") && child["name"].is_string()
                                         ? child["name"].get<std::string>()
                                         : std::string("?"));
            SKIFF_TRY(CheckObjectShape(templateName, child, childPath, depth + 1));
        }
    }
    return {};
}

// ---- Building ----

struct PendingComponent {
    Component* component;
    // Points into the template's JSON, which must therefore stay in place until ApplyFields has
    // run.
    const json* fields;
    std::string objectPath;
};

// Serves one template: CreateTree is called for each root, then ApplyFields once with those roots.
// The list of pending components grows across the CreateTree calls, so a scene's roots are all
// filled in by the same pass.
class TreeBuilder {
public:
    TreeBuilder(World& world, const std::string& templateName, const AssetResolver& assets)
        : mWorld(world), mTemplateName(templateName), mAssets(assets) {}

    // Builds one object and recurses into its children, without setting component fields yet. On
    // an error the partly built tree is freed as the owning pointers go out of scope.
    Result<std::unique_ptr<ScreenObject>> CreateTree(const json& object, const std::string& path) {
        std::string name = object["name"].get<std::string>();
        const json* components = object.contains("components") ? &object["components"] : nullptr;
        TransformKind kind = TransformKind::Plain;
        // Index of the first component to create through the registry. It becomes 1 when entry 0
        // describes the transform, since CreateDetached already makes that one.
        size_t first = 0;
        if (components != nullptr && !components->empty()) {
            std::string type = (*components)[0]["type"].get<std::string>();
            if (type == "RectTransform") kind = TransformKind::Rect;
            if (type == "RectTransform" || type == "Transform") first = 1;
        }
        auto built = mWorld.CreateDetached(name, kind);
        // The transform skips the creation loop but may still have fields in the JSON, so it is
        // queued here.
        if (first == 1) mPending.push_back({&built->GetTransform(), &(*components)[0], path});
        if (components != nullptr) {
            for (size_t i = first; i < components->size(); ++i) {
                const json& description = (*components)[i];
                std::string type = description["type"].get<std::string>();
                const ComponentType* registered = mWorld.Registry().Find(type);
                if (registered == nullptr) return Fail(path, "unknown component type '" + type + "'");
                // A later transform would reach ScreenObject::Attach and replace the one the
                // object was created with, so it is refused.
                if (type == "Transform" || type == "RectTransform")
                    return Fail(path, "'" + type + "' must be the first component");
                Component& added = built->AddComponent(registered->create());
                // The description is kept by address, not copied; its fields are read in
                // ApplyFields once the whole tree exists.
                mPending.push_back({&added, &description, path});
            }
        }
        if (object.contains("tag")) built->SetTag(object["tag"].get<std::string>());
        if (object.contains("active")) built->SetActive(object["active"].get<bool>());
        if (object.contains("children")) {
            for (const json& child : object["children"]) {
                auto childTree = SKIFF_TRY(CreateTree(child, path + "/" + child["name"].get<std::string>()));
                mWorld.Attach(std::move(childTree), built.get());
            }
        }
        return built;
    }

    // Sets every recorded component's fields; references resolve against `roots` (the first is the
    // template's own root).
    Result<void> ApplyFields(const std::vector<ScreenObject*>& roots) {
        for (const PendingComponent& pending : mPending) {
            std::string typeName(pending.component->TypeName());
            // The JSON library keeps object keys sorted by default, so fields are set in key order
            // and not in the order the template's text lists them. Setters should not count on the
            // written order.
            for (auto it = pending.fields->begin(); it != pending.fields->end(); ++it) {
                if (it.key() == "type") continue;
                // Handled apart from the registry's field table. An "enabled" value that is not a
                // bool falls through to the field lookup below.
                if (it.key() == "enabled" && it.value().is_boolean()) {
                    pending.component->SetEnabled(it.value().get<bool>());
                    continue;
                }
                const FieldInfo* field = mWorld.Registry().FindField(typeName, it.key());
                if (field == nullptr)
                    return Fail(pending.objectPath, "component '" + typeName + "' has no field '" + it.key() + "'");
                auto value = SKIFF_TRY(Convert(*field, it.value(), roots, pending.objectPath, typeName));
                // The JSON may have the right kind and still be turned down by the setter, which
                // is reported as an error and stops the build.
                if (!field->set(*pending.component, value))
                    return Fail(pending.objectPath,
                                "field '" + field->name + "' of '" + typeName + "' does not accept that value");
            }
        }
        return {};
    }

private:
    Error Fail(const std::string& path, const std::string& what) const {
        return MakeError("template '" + mTemplateName + "': object '" + path + "': " + what);
    }

    // Turns one JSON value into the variant type its field kind calls for, without converting
    // between kinds such as text and number. List fields call it again for each field of each
    // record.
    Result<FieldValue> Convert(const FieldInfo& field, const json& value, const std::vector<ScreenObject*>& roots,
                               const std::string& path, const std::string& typeName) {
        auto wrong = [&]() {
            return Fail(path,
                        "field '" + field.name + "' of '" + typeName + "' expects a " + FieldKindName(field.kind));
        };
        // Needs an array of exactly `count` numbers. It may have written part of `out` before it
        // returns false, so callers must not rely on those values after a failure.
        auto numbers = [&](size_t count, float* out) {
            if (!value.is_array() || value.size() != count) return false;
            for (size_t i = 0; i < count; ++i) {
                if (!value[i].is_number()) return false;
                out[i] = value[i].get<float>();
            }
            return true;
        };
        switch (field.kind) {
        case FieldKind::Bool:
            if (!value.is_boolean()) return wrong();
            return FieldValue(value.get<bool>());
        case FieldKind::Int:
            // Accepts 3 but not 3.0, which the parser stores as a floating-point number. The Float
            // case below takes both.
            if (!value.is_number_integer()) return wrong();
            return FieldValue(value.get<int64_t>());
        case FieldKind::Float:
            if (!value.is_number()) return wrong();
            return FieldValue(value.get<double>());
        case FieldKind::String:
            if (!value.is_string()) return wrong();
            return FieldValue(value.get<std::string>());
        case FieldKind::Vector2: {
            float v[2];
            if (!numbers(2, v)) return wrong();
            return FieldValue(Vector2{v[0], v[1]});
        }
        case FieldKind::Vector3: {
            float v[3];
            if (!numbers(3, v)) {
                // A two-number vector is accepted for a three-number field (z = 0), as UI layouts write them.
                if (!numbers(2, v)) return wrong();
                // The array starts without values, so z has to be written here; [4, 5] becomes (4,
                // 5, 0).
                v[2] = 0;
            }
            return FieldValue(Vector3{v[0], v[1], v[2]});
        }
        case FieldKind::Vector4: {
            float v[4];
            if (!numbers(4, v)) return wrong();
            return FieldValue(Vector4{v[0], v[1], v[2], v[3]});
        }
        case FieldKind::Rect: {
            float v[4];
            if (!numbers(4, v)) return wrong();
            return FieldValue(Rect{v[0], v[1], v[2], v[3]});
        }
        case FieldKind::Color: {
            // Starting from ones lets a three-number colour leave alpha opaque: [1, 0, 0] becomes
            // (1, 0, 0, 1).
            float v[4] = {1, 1, 1, 1};
            if (value.is_string()) {
                auto color = ParseHexColor(value.get<std::string>());
                if (!color) return wrong();
                return FieldValue(*color);
            }
            if (!numbers(4, v) && !numbers(3, v)) return wrong();
            return FieldValue(Color{v[0], v[1], v[2], v[3]});
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            // An explicit null is a valid value and sets an empty reference, unlike a path that
            // finds nothing, which is an error.
            if (value.is_null()) return FieldValue(static_cast<Object*>(nullptr));
            if (!value.is_object() || !value.contains("ref") || !value["ref"].is_string()) return wrong();
            std::string target = value["ref"].get<std::string>();
            ScreenObject* object = ResolvePath(target, roots);
            if (object == nullptr)
                return MakeError("template '" + mTemplateName + "': field '" + field.name + "' of '" + typeName +
                                 "' on '" + path + "' refers to a missing child '" + target + "'");
            if (field.kind == FieldKind::ObjectRef) return FieldValue(static_cast<Object*>(object));
            // A component reference names an object, and the first component there that the field
            // accepts is used. A field with no `accepts` test matches nothing and ends in the
            // error below.
            for (const auto& component : object->Components())
                if (field.accepts && field.accepts(component.get()))
                    return FieldValue(static_cast<Object*>(component.get()));
            return MakeError("template '" + mTemplateName + "': field '" + field.name + "' of '" + typeName + "' on '" +
                             path + "' refers to '" + target + "', which has no " + field.refType);
        }
        case FieldKind::AssetRef: {
            if (value.is_null()) return FieldValue(static_cast<Object*>(nullptr));
            if (!value.is_object() || !value.contains("asset")) return wrong();
            // With no resolver given, each asset reference other than null fails as missing.
            Object* asset = mAssets ? mAssets(value, field) : nullptr;
            // Here a field with no `accepts` test takes whatever asset the resolver returns,
            // unlike a component reference.
            if (asset == nullptr || (field.accepts && !field.accepts(asset)))
                return MakeError("template '" + mTemplateName + "': field '" + field.name + "' of '" + typeName +
                                 "' on '" + path + "' refers to a missing asset " + value["asset"].dump());
            return FieldValue(asset);
        }
        case FieldKind::Numbers: {
            if (!value.is_array()) return wrong();
            std::vector<double> list;
            list.reserve(value.size());
            for (const json& number : value) {
                if (!number.is_number()) return wrong();
                list.push_back(number.get<double>());
            }
            return FieldValue(std::move(list));
        }
        case FieldKind::List: {
            // [{ELEMENT FIELD: value, ...}, ...]; fields a record leaves out keep their defaults.
            if (!value.is_array()) return wrong();
            auto list = std::make_shared<FieldList>();
            for (size_t index = 0; index < value.size(); ++index) {
                const json& record = value[index];
                std::string where = field.name + "[" + std::to_string(index) + "]";
                if (!record.is_object())
                    return Fail(path, "field '" + where + "' of '" + typeName + "' is not a JSON object");
                // The record is added before its fields are read, so an empty {} still yields a
                // record and the positions match those in the JSON.
                auto& values = list->records.emplace_back();
                for (auto it = record.begin(); it != record.end(); ++it) {
                    const FieldInfo* element = nullptr;
                    for (const FieldInfo& candidate : field.elementFields)
                        if (candidate.name == it.key()) element = &candidate;
                    if (element == nullptr)
                        return Fail(path,
                                    "field '" + where + "' of '" + typeName + "' has no field '" + it.key() + "'");
                    if (element->kind == FieldKind::List)
                        return Fail(path,
                                    "field '" + where + "." + it.key() + "': lists inside lists are not supported");
                    // The extended type name makes errors point at the record: a bad field in the
                    // third entry of `items` is reported as belonging to "TYPE.items[2]".
                    auto converted = SKIFF_TRY(Convert(*element, it.value(), roots, path, typeName + "." + where));
                    values.emplace(it.key(), std::move(converted));
                }
            }
            return FieldValue(std::move(list));
        }
        }
        // Each case above returns on its own, so this is reached only by a kind the switch does
        // not list.
        return wrong();
    }

    // Reads "#RRGGBB" or "#RRGGBBAA" in either letter case and returns nothing for other text.
    // "#FF8000" gives 255/255, 128/255 and 0/255, about (1, 0.502, 0), with alpha left at 1.
    static std::optional<Color> ParseHexColor(const std::string& text) {
        if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
        float channels[4] = {1, 1, 1, 1};
        // Each step starts one character before a pair of digits: i = 0, 2, 4 read characters 1-2,
        // 3-4 and 5-6, and i = 6 reads 7-8 when there is an alpha pair. Halving i gives the
        // channel.
        for (size_t i = 0; i + 1 < text.size(); i += 2) {
            int value = 0;
            for (size_t k = 1; k <= 2; ++k) {
                char c = text[i + k];
                int digit = c >= '0' && c <= '9'   ? c - '0'
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10
                            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                   : -1;
                if (digit < 0) return std::nullopt;
                value = value * 16 + digit;
            }
            channels[i / 2] = value / 255.0f;
        }
        return Color{channels[0], channels[1], channels[2], channels[3]};
    }

    // Finds the object a "ref" path names. "/UIRoot/Layer1" looks for a root called UIRoot and
    // then its child Layer1, while a path without the leading slash starts at the first root.
    static ScreenObject* ResolvePath(const std::string& target, const std::vector<ScreenObject*>& roots) {
        if (roots.empty()) return nullptr;
        if (!target.empty() && target[0] == '/') {
            std::string_view rest = std::string_view(target).substr(1);
            size_t slash = rest.find('/');
            std::string_view rootName = rest.substr(0, slash);
            for (ScreenObject* root : roots) {
                if (root->Name() != rootName) continue;
                if (slash == std::string_view::npos) return root;
                // If the rest of the path is not found here, the search goes on, since another
                // root may have the same name.
                if (ScreenObject* found = root->FindChild(rest.substr(slash + 1))) return found;
            }
            return nullptr;
        }
        // In a scene this is the first root even when the component holding the reference sits
        // under a different one.
        return roots.front()->FindChild(target);
    }

    World& mWorld;
    // Held by reference, as is the resolver below, so both must outlive the builder.
    const std::string& mTemplateName;
    const AssetResolver& mAssets;
    std::vector<PendingComponent> mPending;
};

// ---- Cloning ----

struct ClonePair {
    // Neither pointer owns its component; both trees must stay alive until the field values have
    // been copied.
    const Component* source;
    Component* copy;
};

// First pass of cloning: copies the structure, tags, active flags and enabled flags, and fills
// `remap` and `pairs` for the second pass. Field values are not copied here.
Result<std::unique_ptr<ScreenObject>> CopyTree(World& world, const ScreenObject& original, std::string name,
                                               std::unordered_map<const Object*, Object*>& remap,
                                               std::vector<ClonePair>& pairs) {
    TransformKind kind = original.GetRectTransform() != nullptr ? TransformKind::Rect : TransformKind::Plain;
    auto copy = world.CreateDetached(std::move(name), kind);
    copy->SetTag(original.Tag());
    copy->SetActive(original.ActiveSelf());
    // Objects, transforms and other components are all entered in the map, since a field may refer
    // to any of them.
    remap[&original] = copy.get();
    remap[&original.GetTransform()] = &copy->GetTransform();
    pairs.push_back({&original.GetTransform(), &copy->GetTransform()});
    for (const auto& component : original.Components()) {
        // CreateDetached has already given the copy its transform, so adding it again would
        // replace the one just recorded in `remap` and `pairs`.
        if (component.get() == &original.GetTransform() || component->IsDestroyed()) continue;
        const ComponentType* type = world.Registry().Find(component->TypeName());
        if (type == nullptr)
            return MakeError("cannot clone '" + original.Path() + "': component type '" +
                             std::string(component->TypeName()) + "' is not registered");
        Component& added = copy->AddComponent(type->create());
        added.SetEnabled(component->Enabled());
        remap[component.get()] = &added;
        pairs.push_back({component.get(), &added});
    }
    for (const auto& child : original.Children()) {
        // Children on their way out are not copied and get no map entry, so a reference to one
        // keeps pointing at the original.
        if (child->IsPendingDestroy() || !child->IsAlive()) continue;
        // Children keep their own names; the "(Clone)" suffix is passed in for the top object
        // alone.
        auto childCopy = SKIFF_TRY(CopyTree(world, *child, child->Name(), remap, pairs));
        world.Attach(std::move(childCopy), copy.get());
    }
    return copy;
}

// Points references into the original tree (also those inside list records) at their copies; others,
// and references to objects outside the tree, stay as they are.
void RemapReferences(FieldValue& value, const std::unordered_map<const Object*, Object*>& remap) {
    if (auto* reference = std::get_if<Object*>(&value)) {
        // A null reference has no entry in the map and so stays null.
        auto mapped = remap.find(*reference);
        if (mapped != remap.end()) *reference = mapped->second;
    } else if (auto* list = std::get_if<std::shared_ptr<FieldList>>(&value); list != nullptr && *list != nullptr) {
        // The getter made this list for this copy alone, so it is changed in place.
        for (auto& record : (*list)->records)
            for (auto& [name, element] : record) RemapReferences(element, remap);
    }
}

} // namespace

// ---- Public entry points ----

Result<std::shared_ptr<const Template>> Template::Parse(std::string name, std::string_view jsonText) {
    // The last argument turns parse exceptions off, so bad text comes back as a discarded value to
    // test for.
    json parsed = json::parse(jsonText.begin(), jsonText.end(), nullptr, false);
    if (parsed.is_discarded()) return MakeError("template '" + name + "': not valid JSON");
    return FromJson(std::move(name), std::move(parsed));
}

Result<std::shared_ptr<const Template>> Template::FromJson(std::string name, nlohmann::json parsed) {
    // The same key decides Template::IsScene, so what is checked as a scene here is also built as
    // one. JSON that is not an object takes the other branch, where the shape check refuses it.
    if (parsed.is_object() && parsed.contains("objects")) {
        if (!parsed["objects"].is_array()) return MakeError("template '" + name + "': 'objects' is not an array");
        for (const json& object : parsed["objects"])
            SKIFF_TRY(CheckObjectShape(name, object,
                                       object.is_object() && object.contains("name") && object["name"].is_string()
                                           ? object["name"].get<std::string>()
                                           : "?",
                                       0));
    } else {
        SKIFF_TRY(CheckObjectShape(name, parsed,
                                   parsed.is_object() && parsed.contains("name") && parsed["name"].is_string()
                                       ? parsed["name"].get<std::string>()
                                       : "?",
                                   0));
    }
    // The name is moved only now because the error messages above still need it.
    return std::shared_ptr<const Template>(std::make_shared<Template>(Checked{}, std::move(name), std::move(parsed)));
}

Result<std::unique_ptr<ScreenObject>> BuildTemplate(World& world, const Template& source, const AssetResolver& assets) {
    if (source.IsScene()) return MakeError("template '" + source.Name() + "' is a scene, not an object");
    TreeBuilder builder(world, source.Name(), assets);
    const json& root = source.Json();
    auto tree = builder.CreateTree(root, root["name"].get<std::string>());
    if (!tree.Ok()) return tree;
    // The tree is the only root passed in, so even a path with a leading "/" cannot reach objects
    // already in the scene.
    SKIFF_TRY(builder.ApplyFields({tree.Value().get()}));
    return tree;
}

Result<std::vector<std::unique_ptr<ScreenObject>>> BuildScene(World& world, const Template& scene,
                                                              const AssetResolver& assets) {
    if (!scene.IsScene()) return MakeError("template '" + scene.Name() + "' is not a scene");
    TreeBuilder builder(world, scene.Name(), assets);
    std::vector<std::unique_ptr<ScreenObject>> roots;
    std::vector<ScreenObject*> rootPointers;
    for (const json& object : scene.Json()["objects"]) {
        auto tree = SKIFF_TRY(builder.CreateTree(object, object["name"].get<std::string>()));
        // The raw pointer is taken before ownership moves into `roots`; the object stays at the
        // same address, so it remains valid.
        rootPointers.push_back(tree.get());
        roots.push_back(std::move(tree));
    }
    // Runs after the last root is built, so that a reference in the first root can name an object
    // in a later one.
    SKIFF_TRY(builder.ApplyFields(rootPointers));
    return roots;
}

ScreenObject* Instantiate(World& world, const Template& source, ScreenObject* parent, const AssetResolver& assets) {
    auto tree = BuildTemplate(world, source, assets);
    SKIFF_LOG_RETURN_IF(!tree.Ok(), Log::Error, tree.ErrorText(), nullptr);
    // The suffix is added after the fields are set, because paths with a leading "/" are matched
    // against the name written in the template.
    tree.Value()->SetName(tree.Value()->Name() + "(Clone)");
    return &world.Attach(std::move(tree).Value(), parent);
}

ScreenObject* Instantiate(World& world, const ScreenObject& original, ScreenObject* parent) {
    std::unordered_map<const Object*, Object*> remap;
    std::vector<ClonePair> pairs;
    auto tree = CopyTree(world, original, original.Name() + "(Clone)", remap, pairs);
    SKIFF_LOG_RETURN_IF(!tree.Ok(), Log::Error, tree.ErrorText(), nullptr);
    // Second pass: `remap` is complete by now, so a reference to a component copied later than its
    // holder is found as well.
    for (const ClonePair& pair : pairs) {
        for (const FieldInfo* field : world.Registry().AllFields(pair.source->TypeName())) {
            FieldValue value = field->get(*pair.source);
            // Without this step the copy's fields would still point into the original tree.
            RemapReferences(value, remap);
            field->set(*pair.copy, value);
        }
    }
    // Attaching comes last, so the parent receives a clone whose fields are already filled in.
    return &world.Attach(std::move(tree).Value(), parent);
}

} // namespace skiff::engine
