// Script names of the engine's objects: Object, ScreenObject, Component, Transform, RectTransform, the asset
// types, AssetBundle and ComponentType. Components are added and found by their registered type names.
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/Font.h"
#include "engine/assets/Material.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "host/resources/TemplateAsset.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace skiff::host::bindings {

namespace {

using engine::Component;
using engine::Object;
using engine::RectTransform;
using engine::ScreenObject;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

// Serves both ScreenObject.AddComponent and Component.AddComponent. The name is looked up in the
// registry of the object's own world, and the found type's create() makes the component that is
// handed to the object. Both refusals throw std::runtime_error before anything has been created,
// so a failed call leaves the object as it was. The returned pointer doesn't own the component.
Component* AddComponentByName(ScreenObject& object, const std::string& typeName) {
    // An object gets its transform when it is created, where NewObject picks the kind, so neither
    // transform type can be added later. This test comes before the registry lookup and so holds
    // whether or not the two names are registered.
    if (typeName == Transform::TYPE_NAME || typeName == RectTransform::TYPE_NAME)
        throw std::runtime_error("AddComponent: '" + object.Name() + "' has its transform already");
    // Find gives null for an unknown name, and the check below has to come before type->create(),
    // which would otherwise go through a null pointer.
    const engine::ComponentType* type = object.GetWorld().Registry().Find(typeName);
    if (type == nullptr) throw std::runtime_error("AddComponent: there is no component type '" + typeName + "'");
    return &object.AddComponent(type->create());
}

// rect has three states: true and false force the transform kind, and an absent value takes it
// from the parent. With no rect, a parent that has a RectTransform gives Rect, and a plain parent
// or none gives Plain. New("a", uiParent, false) makes a plain object under a UI parent, and rect
// = true gives a rectangle even without a parent.
ScreenObject& NewObject(const std::string& name, ScreenObject* parent, std::optional<bool> rect) {
    // The argument of value_or is evaluated even when rect holds a value, so the null test on
    // parent is needed in every case.
    bool useRect = rect.value_or(parent != nullptr && parent->GetRectTransform() != nullptr);
    // The object is made in the current world, not in one taken from the parent.
    return CurrentWorld().CreateObject(name, parent,
                                       useRect ? engine::TransformKind::Rect : engine::TransformKind::Plain);
}

// A child index from a script number; none for a negative or too large one.
Transform* ChildAt(const Transform& transform, int index) {
    // The sign is tested before the cast because -1 as a size_t becomes the largest index there
    // is. The upper bound is left to GetChild.
    return index < 0 ? nullptr : transform.GetChild(static_cast<size_t>(index));
}

// Object is registered first because ScreenObject names it as its base here, as Component, Asset
// and AssetBundle do in the later groups.
void BindObjectAndScreenObject(engine::lua::Binder& binder) {
    binder.Class<Object>("Object")
        .Property(
            "name", [](const Object& self) { return self.Name(); },
            [](Object& self, const std::string& name) { self.SetName(name); })
        .ReadOnly("instanceId", [](const Object& self) { return static_cast<double>(self.InstanceId()); });

    // New and the Find functions work in CurrentWorld(), while Destroy, DestroyImmediate,
    // Instantiate and KeepAcrossSceneChange take the world from the object they are given. Destroy
    // is registered twice under one name, once for a ScreenObject and once for a Component;
    // DestroyImmediate takes a ScreenObject only. An omitted parent reaches the engine as nullptr.
    binder.Class<ScreenObject>("ScreenObject")
        .Base<Object>()
        // New(name [, parent [, rect]]): a live object; under a UI parent it gets a rectangle transform.
        .Static("New", [](const std::string& name, std::optional<ScreenObject*> parent,
                          std::optional<bool> rect) { return &NewObject(name, parent.value_or(nullptr), rect); })
        .Static("Find", [](const std::string& nameOrPath) { return CurrentWorld().Find(nameOrPath); })
        .Static("FindWithTag", [](const std::string& tag) { return CurrentWorld().FindWithTag(tag); })
        .Static("FindObjectsWithTag", [](const std::string& tag) { return CurrentWorld().FindObjectsWithTag(tag); })
        // Destroy is deferred to the end of the frame; DestroyImmediate is not.
        .Static("Destroy", [](ScreenObject& object) { object.GetWorld().Destroy(object); })
        .Static("Destroy", [](Component& component) { component.GetWorld().Destroy(component); })
        .Static("DestroyImmediate", [](ScreenObject& object) { object.GetWorld().DestroyImmediate(object); })
        .Static("Instantiate",
                [](const ScreenObject& original, std::optional<ScreenObject*> parent) {
                    // The copy is made in the world of the original, which need not be the current
                    // one.
                    return engine::Instantiate(original.GetWorld(), original, parent.value_or(nullptr));
                })
        .Static("KeepAcrossSceneChange", [](ScreenObject& object) { object.GetWorld().KeepAcrossSceneChange(object); })
        .Property(
            "tag", [](const ScreenObject& self) { return self.Tag(); },
            [](ScreenObject& self, const std::string& tag) { self.SetTag(tag); })
        .ReadOnly("activeSelf", &ScreenObject::ActiveSelf)
        .ReadOnly("activeInHierarchy", &ScreenObject::ActiveInHierarchy)
        .ReadOnly("transform", [](const ScreenObject& self) { return &self.GetTransform(); })
        .ReadOnly("rectTransform", [](const ScreenObject& self) { return self.GetRectTransform(); })
        .ReadOnly("parent", [](const ScreenObject& self) { return self.Parent(); })
        .ReadOnly("childCount", [](const ScreenObject& self) { return static_cast<double>(self.ChildCount()); })
        .ReadOnly("isPendingDestroy", &ScreenObject::IsPendingDestroy)
        .Method("SetActive", &ScreenObject::SetActive)
        .Method("CompareTag", [](const ScreenObject& self, const std::string& tag) { return self.CompareTag(tag); })
        .Method("GetChild", [](const ScreenObject& self,
                               int index) { return index < 0 ? nullptr : self.Child(static_cast<size_t>(index)); })
        .Method("FindChild", [](const ScreenObject& self, const std::string& path) { return self.FindChild(path); })
        .Method("AddComponent",
                [](ScreenObject& self, const std::string& typeName) { return AddComponentByName(self, typeName); })
        .Method("GetComponent", [](const ScreenObject& self,
                                   const std::string& typeName) { return self.GetComponentByTypeName(typeName); })
        .Method("GetComponents",
                [](const ScreenObject& self, const std::string& typeName) {
                    // Stays empty when nothing matches, so the script gets an empty list and not
                    // null. The pointers are borrowed from the object, which keeps its components.
                    std::vector<Component*> found;
                    // The object's list can still hold destroyed components, so these are skipped.
                    // The type name must be equal: a component of a derived type is not listed
                    // under its base's name. With two components of the wanted type, one of them
                    // destroyed, the result has one entry.
                    for (const auto& component : self.Components())
                        if (!component->IsDestroyed() && component->TypeName() == typeName)
                            found.push_back(component.get());
                    return found;
                })
        .Method("GetComponentInChildren", [](const ScreenObject& self, const std::string& typeName) -> Component* {
            Component* found = nullptr;
            // The visitor takes each node as a non-const reference, while the binding has a const
            // object, hence the cast. The lambda only reads the nodes; keep it so, since the
            // method is offered as one that doesn't change the object.
            const_cast<ScreenObject&>(self).VisitTree([&](ScreenObject& node) {
                // The lambda returns nothing and so can't stop the walk. The null test keeps the
                // first match in visiting order and spares the remaining nodes the lookup. Nodes
                // that are inactive in the hierarchy are passed over, so a match that sits only on
                // an inactive child gives null.
                if (found == nullptr && node.ActiveInHierarchy()) found = node.GetComponentByTypeName(typeName);
            });
            return found;
        });
}

// Registers a chain in which each class names the one before it as its base: Component, Transform,
// RectTransform. A transform is therefore a component to scripts too, and has screenObject,
// enabled and GetComponent.
void BindComponentAndTransforms(engine::lua::Binder& binder) {
    // Object offers name with a setter; Component registers its own name without one, since the
    // value belongs to the object it sits on.
    binder.Class<Component>("Component")
        .Base<Object>()
        // A component's name and tag are its object's.
        .ReadOnly("name", [](const Component& self) { return self.GetScreenObject().Name(); })
        .ReadOnly("tag", [](const Component& self) { return self.GetScreenObject().Tag(); })
        .ReadOnly("screenObject", [](const Component& self) { return &self.GetScreenObject(); })
        .ReadOnly("transform", [](const Component& self) { return &self.GetTransform(); })
        .ReadOnly("typeName", [](const Component& self) { return std::string(self.TypeName()); })
        .ReadOnly("isActiveAndEnabled", &Component::IsActiveAndEnabled)
        .Property("enabled", &Component::Enabled, &Component::SetEnabled)
        .Method("GetComponent",
                [](const Component& self, const std::string& typeName) {
                    // Searches the component's own object, with the same lookup as
                    // ScreenObject.GetComponent.
                    return self.GetScreenObject().GetComponentByTypeName(typeName);
                })
        .Method("AddComponent", [](const Component& self, const std::string& typeName) {
            // GetScreenObject gives a non-const object even from a const component, so this can
            // add to it. The errors are those of AddComponentByName.
            return AddComponentByName(self.GetScreenObject(), typeName);
        });

    // Negative indices are treated in two ways: GetChild(-3) gives null through ChildAt, while
    // SetSiblingIndex(-3) counts as 0 and puts the transform first. Indices that are too large are
    // passed on to the engine in both cases.
    binder.Class<Transform>("Transform")
        .Base<Component>()
        .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
        .Property("position", &Transform::Position, &Transform::SetPosition)
        .Property("localEulerAngles", &Transform::LocalEulerAngles, &Transform::SetLocalEulerAngles)
        .Property("eulerAngles", &Transform::EulerAngles, &Transform::SetEulerAngles)
        .Property("localScale", &Transform::LocalScale, &Transform::SetLocalScale)
        .ReadOnly("lossyScale", &Transform::LossyScale)
        .ReadOnly("parent", &Transform::Parent)
        .ReadOnly("root", &Transform::Root)
        .ReadOnly("childCount", [](const Transform& self) { return static_cast<double>(self.ChildCount()); })
        .Method("SetParent",
                [](Transform& self, Transform* parent, std::optional<bool> worldPositionStays) {
                    // An omitted worldPositionStays counts as true. The parent is a pointer and is
                    // passed on as it comes, without a null test.
                    self.SetParent(parent, worldPositionStays.value_or(true));
                })
        .Method("GetChild", &ChildAt)
        .Method("Find", [](const Transform& self, const std::string& path) { return self.Find(path); })
        .Method("IsChildOf", [](const Transform& self, const Transform& ancestor) { return self.IsChildOf(ancestor); })
        .Method("GetSiblingIndex", [](const Transform& self) { return static_cast<double>(self.GetSiblingIndex()); })
        .Method("SetSiblingIndex",
                [](Transform& self, int index) { self.SetSiblingIndex(index < 0 ? 0 : static_cast<size_t>(index)); })
        .Method("SetAsFirstSibling", &Transform::SetAsFirstSibling)
        .Method("SetAsLastSibling", &Transform::SetAsLastSibling)
        .Method("TransformPoint", &Transform::TransformPoint)
        .Method("InverseTransformPoint", &Transform::InverseTransformPoint);

    binder.Class<RectTransform>("RectTransform")
        .Base<Transform>()
        .Property("anchorMin", &RectTransform::AnchorMin, &RectTransform::SetAnchorMin)
        .Property("anchorMax", &RectTransform::AnchorMax, &RectTransform::SetAnchorMax)
        .Property("pivot", &RectTransform::Pivot, &RectTransform::SetPivot)
        .Property("anchoredPosition", &RectTransform::AnchoredPosition, &RectTransform::SetAnchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::AnchoredPosition3D, &RectTransform::SetAnchoredPosition3D)
        .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta)
        .Property("offsetMin", &RectTransform::OffsetMin, &RectTransform::SetOffsetMin)
        .Property("offsetMax", &RectTransform::OffsetMax, &RectTransform::SetOffsetMax)
        // The rectangle's size in its own space (width and height of GetRect).
        .ReadOnly("rectSize",
                  [](const RectTransform& self) {
                      engine::Rect rect = self.GetRect();
                      return Vector2{rect.width, rect.height};
                  })
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors);
}

// The asset types derive from Asset, which derives from Object. AssetBundle derives from Object
// directly and so doesn't get isAlive, and ComponentType has no base at all.
void BindAssets(engine::lua::Binder& binder) {
    // IsAlive is a member of Object, but its script name is given here, so it is offered on assets
    // and not on every Object.
    binder.Class<engine::Asset>("Asset").Base<Object>().ReadOnly("isAlive", &Object::IsAlive);
    binder.Class<engine::Texture>("Texture")
        .Base<engine::Asset>()
        .ReadOnly("width", &engine::Texture::Width)
        .ReadOnly("height", &engine::Texture::Height);
    binder.Class<engine::Sprite>("Sprite").Base<engine::Asset>().ReadOnly(
        "texture", [](const engine::Sprite& self) { return self.GetTexture(); });
    binder.Class<engine::TextAsset>("TextAsset")
        .Base<engine::Asset>()
        .ReadOnly("text", [](const engine::TextAsset& self) { return std::string(self.Text()); })
        .ReadOnly("bytes", [](const engine::TextAsset& self) { return self.Bytes(); });
    // This class and the four after it add no names of their own. Registering them gives each its
    // own script type with the names of Asset and Object, so that bindings can ask for one kind of
    // asset.
    binder.Class<engine::Material>("Material").Base<engine::Asset>();
    binder.Class<engine::AudioClip>("AudioClip").Base<engine::Asset>();
    binder.Class<engine::VideoClip>("VideoClip").Base<engine::Asset>();
    binder.Class<engine::Font>("Font").Base<engine::Asset>();
    binder.Class<TemplateAsset>("TemplateAsset").Base<engine::Asset>();

    binder.Class<engine::AssetBundle>("AssetBundle")
        .Base<Object>()
        .ReadOnly("isUnloaded", &engine::AssetBundle::IsUnloaded)
        .Method("Contains",
                [](const engine::AssetBundle& self, const std::string& name) { return self.Contains(name); })
        .Method("GetAllAssetNames", &engine::AssetBundle::GetAllAssetNames);

    // Only the two names are offered. The create function that AddComponentByName calls is not, so
    // scripts make components through AddComponent.
    binder.Class<engine::ComponentType>("ComponentType")
        .ReadOnly("name", &engine::ComponentType::name)
        .ReadOnly("baseName", &engine::ComponentType::baseName);
}

} // namespace

// Within and across these calls, a class is registered after the base it names: Object in the
// first, then Component and Asset, which build on it. Keep that order when adding a class or a
// group.
void BindEngineObjects(engine::lua::Binder& binder) {
    BindObjectAndScreenObject(binder);
    BindComponentAndTransforms(binder);
    BindAssets(binder);
}

} // namespace skiff::host::bindings
