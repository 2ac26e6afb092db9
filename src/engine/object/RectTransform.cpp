// Rectangle layout relative to the parent's rectangle.
#include "engine/object/RectTransform.h"

#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"

namespace skiff::engine {

// SetLocalPosition and SetAnchoredPosition3D skip this call, since they leave width and height as
// they were.
void RectTransform::NoteSizeChange() {
    // A transform not yet on an object has no world; attaching it counts as a change of its own.
    if (IsAttached()) GetWorld().NoteRectChange();
}

// Recurses through GetRect up to the first ancestor without a rectangle; nothing is cached, so a
// read costs more the deeper the object sits.
Rect RectTransform::ParentRect() const {
    ScreenObject* parent = GetScreenObject().Parent();
    if (parent == nullptr) return {};
    if (RectTransform* rect = parent->GetRectTransform()) return rect->GetRect();
    return {};
}

// With a parent from x = -100, 200 wide, anchors 0 and 1 and pivot 0.25, the corners are -100 and
// 100 and the point is -50. When both anchors coincide, the pivot has no effect.
Vector2 RectTransform::AnchorReferencePoint(const Rect& parentRect) const {
    Vector2 cornerMin = parentRect.Min() + mAnchorMin.Scale(parentRect.Size());
    Vector2 cornerMax = parentRect.Min() + mAnchorMax.Scale(parentRect.Size());
    return cornerMin + (cornerMax - cornerMin).Scale(mPivot);
}

// For a parent 200 wide, anchors 0 to 1, size delta -20 and pivot 0.5, the width is 180 and x runs
// from -90 to 90.
Rect RectTransform::GetRect() const {
    Rect parentRect = ParentRect();
    Vector2 anchorSpan = (mAnchorMax - mAnchorMin).Scale(parentRect.Size());
    Vector2 size = anchorSpan + mSizeDelta;
    return {-mPivot.x * size.x, -mPivot.y * size.y, size.x, size.y};
}

// Only z is read from mLocalPosition; x and y are worked out anew, so they follow the parent's
// size.
Vector3 RectTransform::LocalPosition() const {
    Vector2 xy = AnchorReferencePoint(ParentRect()) + mAnchoredPosition;
    return {xy.x, xy.y, mLocalPosition.z};
}

void RectTransform::SetLocalPosition(Vector3 position) {
    mAnchoredPosition = position.XY() - AnchorReferencePoint(ParentRect());
    mLocalPosition.z = position.z;
}

void RectTransform::SetAnchoredPosition3D(Vector3 value) {
    mAnchoredPosition = value.XY();
    mLocalPosition.z = value.z;
}

// Moves the lower-left corner and keeps the upper-right one. With size delta 100, pivot 0.5 and
// position 0, going from -50 to -30 gives size delta 80 and position 10, so OffsetMax stays 50.
void RectTransform::SetOffsetMin(Vector2 value) {
    Vector2 offset = value - OffsetMin();
    mSizeDelta = mSizeDelta - offset;
    mAnchoredPosition = mAnchoredPosition + offset.Scale(Vector2{1, 1} - mPivot);
    NoteSizeChange();
}

void RectTransform::SetOffsetMax(Vector2 value) {
    Vector2 offset = value - OffsetMax();
    mSizeDelta = mSizeDelta + offset;
    mAnchoredPosition = mAnchoredPosition + offset.Scale(mPivot);
    NoteSizeChange();
}

// With anchors 0.25 to 0.75 in a parent 200 wide, size 150 stores a delta of 50. While the anchors
// are apart, a later resize of the parent changes the size again.
void RectTransform::SetSizeWithCurrentAnchors(int axis, float size) {
    Vector2 parentSize = ParentRect().Size();
    if (axis == 0) {
        mSizeDelta.x = size - (mAnchorMax.x - mAnchorMin.x) * parentSize.x;
    } else {
        mSizeDelta.y = size - (mAnchorMax.y - mAnchorMin.y) * parentSize.y;
    }
    NoteSizeChange();
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = GetRect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    auto corners = GetLocalCorners();
    Matrix4x4 toWorld = LocalToWorldMatrix();
    for (auto& corner : corners) corner = toWorld.MultiplyPoint(corner);
    return corners;
}

} // namespace skiff::engine
