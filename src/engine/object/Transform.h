#pragma once
// Transform: position, rotation and scale of a screen object relative to its parent, and the hierarchy
// seen through positions (parent, children, find by path, world <-> local).

#include "engine/base/Math.h"
#include "engine/object/Component.h"

#include <string_view>

namespace skiff::engine {

class Transform : public Component {
    SKIFF_COMPONENT(Transform)
public:
    Transform() = default;

    // ---- Hierarchy ----
    Transform* Parent() const;
    // Moves the object under `parent` (nullptr: to the scene root). With worldPositionStays the world
    // position, rotation and scale are kept; otherwise the local ones are.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const;
    Transform* GetChild(size_t index) const;
    // A descendant by slash path ("Slider/Text"), inactive ones included; nullptr when absent.
    Transform* Find(std::string_view path) const;
    Transform* Root() const;
    bool IsChildOf(const Transform& ancestor) const;
    size_t GetSiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    void SetAsFirstSibling();

    // ---- Local space ----
    virtual Vector3 LocalPosition() const { return mLocalPosition; }
    virtual void SetLocalPosition(Vector3 position) { mLocalPosition = position; }
    Quaternion LocalRotation() const { return mLocalRotation; }
    void SetLocalRotation(Quaternion rotation) { mLocalRotation = rotation; }
    Vector3 LocalEulerAngles() const { return mLocalRotation.EulerAngles(); }
    void SetLocalEulerAngles(Vector3 degrees) { mLocalRotation = Quaternion::Euler(degrees); }
    Vector3 LocalScale() const { return mLocalScale; }
    void SetLocalScale(Vector3 scale) { mLocalScale = scale; }

    // ---- World space ----
    Matrix4x4 LocalToWorldMatrix() const;
    Matrix4x4 WorldToLocalMatrix() const { return LocalToWorldMatrix().InverseAffine(); }
    Vector3 Position() const;
    void SetPosition(Vector3 position);
    Quaternion Rotation() const;
    void SetRotation(Quaternion rotation);
    Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vector3 degrees) { SetRotation(Quaternion::Euler(degrees)); }
    Vector3 LossyScale() const;
    Vector3 TransformPoint(Vector3 local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vector3 InverseTransformPoint(Vector3 world) const { return WorldToLocalMatrix().MultiplyPoint(world); }

protected:
    Vector3 mLocalPosition;
    Quaternion mLocalRotation;
    Vector3 mLocalScale = Vector3::One();
};

} // namespace skiff::engine
