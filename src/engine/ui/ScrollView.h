#pragma once
// ScrollView: moves a content rectangle inside a viewport rectangle by drags and the wheel, horizontally,
// vertically or both. Movement past the content's edges is free (Unrestricted), springs back (Elastic:
// resisted while dragged, eased back over `elasticity` seconds once released) or is stopped (Clamped).
// A released drag glides on with its speed, slowing by `decelerationRate` per second, when `inertia` is
// on. The position is also read and set as a fraction of the hidden length on each axis (0 is the
// left/bottom end, 1 the right/top end); each change of position calls onValueChanged with it.
// Positions are design units of the viewport's space; motion runs on unscaled time, in late update.

#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiEvent.h"

#include <vector>

namespace skiff::engine {

class RectTransform;
struct FieldInfo;

class ScrollView : public Component,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
    SKIFF_COMPONENT(ScrollView)
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollView() = default;

    Ref<RectTransform> content;
    // The visible area; the scroll view's own rectangle when none is set.
    Ref<RectTransform> viewport;
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    // Seconds an elastic overshoot takes to settle.
    float elasticity = 0.1f;
    bool inertia = true;
    // The fraction of its speed a glide keeps after one second.
    float decelerationRate = 0.135f;
    // Design units moved per wheel notch.
    float scrollSensitivity = 20;

    Vector2 Velocity() const { return mVelocity; }
    void SetVelocity(Vector2 velocity) { mVelocity = velocity; }
    void StopMovement() { mVelocity = {}; }
    bool IsDragging() const { return mDragging; }

    Vector2 NormalizedPosition();
    void SetNormalizedPosition(Vector2 position);
    float HorizontalNormalizedPosition() { return NormalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedAxis(value, 0); }
    float VerticalNormalizedPosition() { return NormalizedPosition().y; }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedAxis(value, 1); }

    // Drags and the wheel; listeners on the content's items pass their drags here.
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnBeginDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;
    void OnEndDrag(PointerEventData& eventData) override;
    void OnScroll(PointerEventData& eventData) override;

    UiEvent<Vector2> onValueChanged;

    static std::vector<FieldInfo> Fields();

protected:
    void LateUpdate() override;
    void OnDisable() override;

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
        bool operator==(const Bounds&) const = default;
    };

    RectTransform* ViewRect() const;
    void UpdateBounds();
    // How far the content, moved by `delta`, would have to move back to sit within the rules.
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 position);
    void SetNormalizedAxis(float value, int axis);
    void UpdatePreviousData();

    Vector2 mVelocity;
    bool mDragging = false;
    Vector2 mPointerStartLocal;
    Vector2 mContentStartPosition;
    Bounds mViewBounds;
    Bounds mContentBounds;
    Bounds mPrevViewBounds;
    Bounds mPrevContentBounds;
    Vector2 mPrevPosition;
    bool mHasPrevious = false;
};

} // namespace skiff::engine
