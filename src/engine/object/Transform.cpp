// Transform hierarchy and space conversions.
#include "engine/object/Transform.h"

#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

namespace skiff::engine {

// Turns a screen object's local position, rotation and scale into world values and back by walking
// up the parent chain. The hierarchy itself lives in ScreenObject and World, so the tree methods
// forward there. World values are computed afresh on each call by recursion through Parent(),
// which makes the cost grow with depth, and the world setters store only local values.
Transform* Transform::Parent() const {
    ScreenObject* parent = GetScreenObject().Parent();
    return parent != nullptr ? &parent->GetTransform() : nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    // Read before the move, since all three depend on the parent chain that Reparent changes.
    Vector3 worldPosition = Position();
    Quaternion worldRotation = Rotation();
    Vector3 worldScale = LossyScale();
    GetWorld().Reparent(GetScreenObject(), parent != nullptr ? &parent->GetScreenObject() : nullptr);
    if (worldPositionStays) {
        SetRotation(worldRotation);
        Vector3 parentScale = parent != nullptr ? parent->LossyScale() : Vector3::One();
        // A parent axis of scale 0 cannot be divided out, so the world value is stored as it is.
        // Otherwise a world scale of 6 under a parent scale of 2 becomes 3.
        auto divide = [](float a, float b) { return b != 0 ? a / b : a; };
        mLocalScale = {divide(worldScale.x, parentScale.x), divide(worldScale.y, parentScale.y),
                       divide(worldScale.z, parentScale.z)};
        SetPosition(worldPosition);
    }
}

size_t Transform::ChildCount() const { return GetScreenObject().ChildCount(); }

Transform* Transform::GetChild(size_t index) const {
    ScreenObject* child = GetScreenObject().Child(index);
    return child != nullptr ? &child->GetTransform() : nullptr;
}

Transform* Transform::Find(std::string_view path) const {
    ScreenObject* found = GetScreenObject().FindChild(path);
    return found != nullptr ? &found->GetTransform() : nullptr;
}

Transform* Transform::Root() const {
    const Transform* node = this;
    while (Transform* parent = node->Parent()) node = parent;
    return const_cast<Transform*>(node);
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    // Starts at this transform itself, so a transform counts as a child of itself.
    for (const Transform* node = this; node != nullptr; node = node->Parent())
        if (node == &ancestor) return true;
    return false;
}

size_t Transform::GetSiblingIndex() const { return GetScreenObject().SiblingIndex(); }
void Transform::SetSiblingIndex(size_t index) { GetScreenObject().SetSiblingIndex(index); }
void Transform::SetAsLastSibling() { GetScreenObject().SetSiblingIndex(SIZE_MAX); }
void Transform::SetAsFirstSibling() { GetScreenObject().SetSiblingIndex(0); }

Matrix4x4 Transform::LocalToWorldMatrix() const {
    // Uses the virtual LocalPosition() rather than the field, so a subclass that derives its
    // position is honoured.
    Matrix4x4 local = Matrix4x4::TRS(LocalPosition(), mLocalRotation, mLocalScale);
    if (Transform* parent = Parent()) return parent->LocalToWorldMatrix() * local;
    return local;
}

Vector3 Transform::Position() const {
    if (Transform* parent = Parent()) return parent->LocalToWorldMatrix().MultiplyPoint(LocalPosition());
    return LocalPosition();
}

void Transform::SetPosition(Vector3 position) {
    if (Transform* parent = Parent()) {
        // With an unrotated parent at x 10 and scale 2, world x 14 is stored as local x 2.
        SetLocalPosition(parent->WorldToLocalMatrix().MultiplyPoint(position));
    } else {
        SetLocalPosition(position);
    }
}

Quaternion Transform::Rotation() const {
    if (Transform* parent = Parent()) return parent->Rotation() * mLocalRotation;
    return mLocalRotation;
}

void Transform::SetRotation(Quaternion rotation) {
    if (Transform* parent = Parent()) {
        // The inverse goes on the left because Rotation() multiplies parent by local in that
        // order.
        mLocalRotation = parent->Rotation().Inverse() * rotation;
    } else {
        mLocalRotation = rotation;
    }
}

Vector3 Transform::LossyScale() const {
    if (Transform* parent = Parent()) return parent->LossyScale().Scale(mLocalScale);
    return mLocalScale;
}

} // namespace skiff::engine
