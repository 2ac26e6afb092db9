#pragma once
// SpriteListField: a template field bound to a component's list of shared sprites, written in templates
// as records of one asset reference each: "ani_Sprites": [{"sprite": {"asset": "walk_0"}}, ...]. The
// component shares the sprites' ownership, as a component that shows them must.

#include "engine/assets/Sprite.h"
#include "engine/object/ComponentRegistry.h"

#include <memory>
#include <string>
#include <vector>

namespace skiff::host {

template <typename C>
engine::FieldInfo SpriteListField(std::string name, std::vector<std::shared_ptr<engine::Sprite>> C::*member) {
    engine::FieldInfo element;
    element.name = "sprite";
    element.kind = engine::FieldKind::AssetRef;
    element.refType = std::string(engine::Sprite::TYPE_NAME);
    element.accepts = [](engine::Object* object) {
        return object == nullptr || dynamic_cast<engine::Sprite*>(object) != nullptr;
    };
    engine::FieldInfo info;
    info.name = std::move(name);
    info.kind = engine::FieldKind::List;
    info.elementFields.push_back(element);
    info.get = [member](const engine::Component& component) -> engine::FieldValue {
        auto list = std::make_shared<engine::FieldList>();
        for (const auto& sprite : static_cast<const C&>(component).*member)
            list->records.push_back({{"sprite", static_cast<engine::Object*>(sprite.get())}});
        return list;
    };
    // A record naming another field, or a value that is neither null nor a shared sprite, leaves the list
    // unchanged.
    info.set = [member](engine::Component& component, const engine::FieldValue& value) -> bool {
        const auto* list = std::get_if<std::shared_ptr<engine::FieldList>>(&value);
        if (list == nullptr || *list == nullptr) return false;
        std::vector<std::shared_ptr<engine::Sprite>> sprites;
        for (const auto& record : (*list)->records) {
            if (record.size() != 1 || !record.contains("sprite")) return false;
            const auto* object = std::get_if<engine::Object*>(&record.at("sprite"));
            if (object == nullptr) return false;
            // A null entry (a reference the content tool checks without loading it, or an asset that
            // could not be found) stays as an empty frame, as a single sprite field takes null.
            if (*object == nullptr) {
                sprites.push_back(nullptr);
                continue;
            }
            auto* sprite = dynamic_cast<engine::Sprite*>(*object);
            if (sprite == nullptr) return false;
            auto shared = std::static_pointer_cast<engine::Sprite>(sprite->Share());
            if (shared == nullptr) return false;
            sprites.push_back(std::move(shared));
        }
        static_cast<C&>(component).*member = std::move(sprites);
        return true;
    };
    return info;
}

} // namespace skiff::host
