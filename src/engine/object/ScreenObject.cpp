// Screen objects: components, hierarchy queries and activation.
#include "engine/object/ScreenObject.h"

#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"

namespace skiff::engine {

// Keeps one node of the scene tree: its components, its place among its siblings and its active
// flag. The node owns its components and children, and the transform sits in that same component
// list with mTransform as a raw pointer to it, so the two must change together. Attach takes in
// new components and hands transforms to ReplaceTransform. Registration, waking and the spread of
// activation are left to the World, which is also told when components or sibling order change.
ScreenObject::ScreenObject(World& world, std::string name, TransformKind kind)
    : Object(std::move(name)), mWorld(&world) {
    std::unique_ptr<Transform> transform;
    if (kind == TransformKind::Rect) {
        transform = std::make_unique<RectTransform>();
    } else {
        transform = std::make_unique<Transform>();
    }
    transform->mObject = this;
    transform->mAwoken = true;
    mTransform = transform.get();
    mComponents.push_back(std::move(transform));
}

ScreenObject::~ScreenObject() {
    // Children first, then components, so that nothing outlives what it points at.
    mChildren.clear();
    mComponents.clear();
}

RectTransform* ScreenObject::GetRectTransform() const { return dynamic_cast<RectTransform*>(mTransform); }

void ScreenObject::SetActive(bool active) {
    if (mActiveSelf == active || mDestroyed) return;
    mActiveSelf = active;
    // A root counts as having an active parent; elsewhere the parent's effective state is passed
    // on, not its own flag.
    mWorld->RefreshActiveState(*this, mParent == nullptr || mParent->mActiveInHierarchy);
}

Component& ScreenObject::Attach(std::unique_ptr<Component> component) {
    if (auto* transform = dynamic_cast<Transform*>(component.get())) {
        Component& replaced = *transform;
        // Ownership passes to a Transform pointer here; the object itself does not move, so the
        // reference taken above remains valid to return.
        component.release();
        ReplaceTransform(std::unique_ptr<Transform>(transform));
        return replaced;
    }
    component->mObject = this;
    Component& added = *component;
    mComponents.push_back(std::move(component));
    mWorld->NoteStructureChange();
    // On a detached object the component is only stored. On a live but inactive one it is
    // registered but not woken.
    if (mLive) {
        mWorld->RegisterComponent(added);
        if (mActiveInHierarchy) mWorld->WakeAndEnable(added);
    }
    return added;
}

void ScreenObject::ReplaceTransform(std::unique_ptr<Transform> transform) {
    // An object has exactly one transform; adding a rectangle transform to a plain object replaces the
    // plain one and keeps its rotation and scale.
    transform->mObject = this;
    transform->mAwoken = true;
    mWorld->NoteStructureChange();
    mWorld->NoteRectChange();
    transform->SetLocalRotation(mTransform->LocalRotation());
    transform->SetLocalScale(mTransform->LocalScale());
    transform->SetLocalPosition(mTransform->LocalPosition());
    for (auto& slot : mComponents) {
        if (slot.get() == mTransform) {
            mTransform = transform.get();
            // The old transform must leave the slot before the next line, whose assignment would
            // otherwise destroy it at once. Reusing the slot keeps the component order.
            mWorld->mComponentGraveyard.push_back(std::move(slot));
            slot = std::move(transform);
            break;
        }
    }
}

Component* ScreenObject::GetComponentByTypeName(std::string_view typeName) const {
    for (const auto& component : mComponents)
        if (!component->IsDestroyed() && component->TypeName() == typeName) return component.get();
    return nullptr;
}

ScreenObject* ScreenObject::FindChild(std::string_view path) const {
    const ScreenObject* node = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty and "." segments stay on the current node, so "A//B" equals "A/B" and "." returns
        // this object.
        if (name.empty() || name == ".") continue;
        const ScreenObject* next = nullptr;
        for (const auto& child : node->mChildren) {
            // The first match in sibling order wins, with no return to a later child of the same
            // name if the rest of the path fails.
            if (!child->mDestroyed && child->Name() == name) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) return nullptr;
        node = next;
    }
    return const_cast<ScreenObject*>(node);
}

std::string ScreenObject::Path() const {
    if (mParent == nullptr) return Name();
    return mParent->Path() + "/" + Name();
}

size_t ScreenObject::SiblingIndex() const {
    const auto& siblings = mParent != nullptr ? mParent->mChildren : mWorld->mRoots;
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return i;
    return 0;
}

void ScreenObject::SetSiblingIndex(size_t index) {
    auto& siblings = mParent != nullptr ? mParent->mChildren : mWorld->mRoots;
    size_t current = SiblingIndex();
    if (current >= siblings.size()) return;
    // The index is the final position: moving A to 2 in [A, B, C] leaves [B, C] after the erase,
    // then [B, C, A].
    index = std::min(index, siblings.size() - 1);
    if (index != current) mWorld->NoteStructureChange();
    auto self = std::move(siblings[current]);
    siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(current));
    siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
}

} // namespace skiff::engine
