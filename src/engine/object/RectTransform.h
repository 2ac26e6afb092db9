#pragma once
// RectTransform: the transform of UI objects, a rectangle placed by anchors (fractions of the parent's
// rectangle), a pivot, an anchored position and a size delta.
//
// The layout rule: with P the parent's rectangle (zero-sized at the parent's origin when the parent has
// no rectangle), the anchor corners are P.min + anchorMin * P.size and P.min + anchorMax * P.size; the
// rectangle's size is (anchor corner distance) + sizeDelta; the pivot sits at the point between the anchor
// corners given by the pivot fractions, moved by anchoredPosition. offsetMin and offsetMax are the
// distances of the rectangle's lower-left and upper-right corners from their anchor corners.

#include "engine/object/Transform.h"

#include <array>

namespace skiff::engine {

class RectTransform : public Transform {
    SKIFF_COMPONENT(RectTransform)
public:
    RectTransform() = default;

    Vector2 AnchorMin() const { return mAnchorMin; }
    void SetAnchorMin(Vector2 value) {
        if (mAnchorMin == value) return;
        mAnchorMin = value;
        NoteSizeChange();
    }
    Vector2 AnchorMax() const { return mAnchorMax; }
    void SetAnchorMax(Vector2 value) {
        if (mAnchorMax == value) return;
        mAnchorMax = value;
        NoteSizeChange();
    }
    Vector2 Pivot() const { return mPivot; }
    // Keeps the anchored position, so the rectangle moves around its new pivot.
    void SetPivot(Vector2 value) {
        if (mPivot == value) return;
        mPivot = value;
        NoteSizeChange();
    }
    Vector2 AnchoredPosition() const { return mAnchoredPosition; }
    void SetAnchoredPosition(Vector2 value) { mAnchoredPosition = value; }
    Vector3 AnchoredPosition3D() const { return {mAnchoredPosition.x, mAnchoredPosition.y, mLocalPosition.z}; }
    void SetAnchoredPosition3D(Vector3 value);
    Vector2 SizeDelta() const { return mSizeDelta; }
    void SetSizeDelta(Vector2 value) {
        if (mSizeDelta == value) return;
        mSizeDelta = value;
        NoteSizeChange();
    }
    Vector2 OffsetMin() const { return mAnchoredPosition - mSizeDelta.Scale(mPivot); }
    void SetOffsetMin(Vector2 value);
    Vector2 OffsetMax() const { return mAnchoredPosition + mSizeDelta.Scale(Vector2{1, 1} - mPivot); }
    void SetOffsetMax(Vector2 value);

    // The rectangle in this object's local space (its origin at the pivot).
    Rect GetRect() const;
    // Sets the size along one axis (0: horizontal, 1: vertical) whatever the anchors are.
    void SetSizeWithCurrentAnchors(int axis, float size);
    // The four corners in world space: bottom-left, top-left, top-right, bottom-right.
    std::array<Vector3, 4> GetWorldCorners() const;
    std::array<Vector3, 4> GetLocalCorners() const;

    Vector3 LocalPosition() const override;
    void SetLocalPosition(Vector3 position) override;

private:
    // The parent's rectangle in the parent's local space, and the anchor reference point in it.
    Rect ParentRect() const;
    Vector2 AnchorReferencePoint(const Rect& parentRect) const;
    // Tells the world a rectangle's size may have changed (see World::RectRevision).
    void NoteSizeChange();

    Vector2 mAnchorMin{0.5f, 0.5f};
    Vector2 mAnchorMax{0.5f, 0.5f};
    Vector2 mPivot{0.5f, 0.5f};
    Vector2 mAnchoredPosition;
    Vector2 mSizeDelta{100, 100};
};

} // namespace skiff::engine
