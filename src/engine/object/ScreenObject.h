#pragma once
// ScreenObject: a named node of the scene that carries components; it owns its children and components.

#include "engine/object/Component.h"
#include "engine/object/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace skiff::engine {

class RectTransform;
class Transform;
class World;

enum class TransformKind { Plain, Rect };

class ScreenObject : public Object {
public:
    ScreenObject(World& world, std::string name, TransformKind kind);
    ~ScreenObject() override;

    World& GetWorld() const { return *mWorld; }
    Transform& GetTransform() const { return *mTransform; }
    // The rectangle transform, or nullptr on an object with a plain transform.
    RectTransform* GetRectTransform() const;

    const std::string& Tag() const { return mTag; }
    void SetTag(std::string tag) { mTag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return mTag == tag; }

    bool ActiveSelf() const { return mActiveSelf; }
    bool ActiveInHierarchy() const { return mActiveInHierarchy; }
    void SetActive(bool active);

    // Whether the object takes part in the frame (in the scene) rather than sitting in a detached tree
    // (a template being built or a prototype).
    bool IsLive() const { return mLive; }
    bool IsPendingDestroy() const { return mPendingDestroy; }

    // ---- Components ----
    template <typename T, typename... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        Attach(std::move(component));
        return added;
    }
    // Adds a component made elsewhere (by the registry's factory); returns it.
    Component& AddComponent(std::unique_ptr<Component> component) { return Attach(std::move(component)); }

    template <typename T>
    T* GetComponent() const {
        for (const auto& component : mComponents)
            if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && !component->IsDestroyed())
                return typed;
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& component : mComponents)
            if (auto* typed = dynamic_cast<T*>(component.get()); typed != nullptr && !component->IsDestroyed())
                found.push_back(typed);
        return found;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

    // The first such component on this object or the nearest ancestor that has one.
    template <typename T>
    T* GetComponentInParent() const {
        for (const ScreenObject* node = this; node != nullptr; node = node->mParent)
            if (T* found = node->GetComponent<T>()) return found;
        return nullptr;
    }

    Component* GetComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& Components() const { return mComponents; }

    // ---- Hierarchy (the transform exposes the same with positions) ----
    ScreenObject* Parent() const { return mParent; }
    size_t ChildCount() const { return mChildren.size(); }
    ScreenObject* Child(size_t index) const { return index < mChildren.size() ? mChildren[index].get() : nullptr; }
    const std::vector<std::unique_ptr<ScreenObject>>& Children() const { return mChildren; }
    // Finds a descendant by a slash path of child names ("Slider/Text"), inactive ones included.
    ScreenObject* FindChild(std::string_view path) const;
    // The slash path from the root ("UIRoot/Layer1/Panel").
    std::string Path() const;
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);

    // Visits this object and every descendant, parents before children.
    template <typename F>
    void VisitTree(F&& visit) {
        visit(*this);
        for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->VisitTree(visit);
    }

private:
    friend class World;
    friend class Transform;
    friend class Component;

    Component& Attach(std::unique_ptr<Component> component);
    void ReplaceTransform(std::unique_ptr<Transform> transform);

    World* mWorld;
    std::string mTag = "Untagged";
    bool mActiveSelf = true;
    bool mActiveInHierarchy = true;
    bool mLive = false;
    bool mPendingDestroy = false;
    bool mDestroyed = false;
    bool mKeepAcrossSceneChange = false;
    ScreenObject* mParent = nullptr;
    Transform* mTransform = nullptr;
    std::vector<std::unique_ptr<Component>> mComponents;
    std::vector<std::unique_ptr<ScreenObject>> mChildren;
};

template <typename T>
T* ScreenObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !mActiveInHierarchy) return nullptr;
    if (auto* own = GetComponent<T>()) return own;
    for (const auto& child : mChildren)
        if (auto* found = child->GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
}

template <typename T>
std::vector<T*> ScreenObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> found;
    if (!includeInactive && !mActiveInHierarchy) return found;
    for (T* own : GetComponents<T>()) found.push_back(own);
    for (const auto& child : mChildren)
        for (T* inner : child->GetComponentsInChildren<T>(includeInactive)) found.push_back(inner);
    return found;
}

template <typename T>
T* Component::GetComponent() const {
    return mObject->GetComponent<T>();
}

} // namespace skiff::engine
