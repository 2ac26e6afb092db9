// Scroll view motion: drags with rubber-band resistance, wheel steps, inertia, elastic return, clamping.
#include "engine/ui/ScrollView.h"

#include "engine/loop/App.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace skiff::engine {

namespace {

// Moves a content rectangle inside a view in response to drags, the wheel and normalised
// positions. UpdateBounds measures both in the view's local space, and CalculateOffset reads those
// stored bounds to find the shift that makes the content cover the view again, so a measurement
// must come first. While mDragging is set, LateUpdate derives a velocity from the content's
// movement; afterwards it spends that velocity on inertia or the elastic return. LateUpdate also
// compares the result with the previously stored data and reports a change through onValueChanged.
float& AxisOf(Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }
float AxisOf(const Vector2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The resistance of an elastic drag past the edge: the further out, the less the content follows.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    // The result nears viewSize but never reaches it: in a view of 100, a stretch of 100 gives
    // about 35.5 and one of 1000 about 84.6.
    const float magnitude = (1 - 1 / (std::fabs(overStretching) * 0.55f / viewSize + 1)) * viewSize;
    return overStretching < 0 ? -magnitude : magnitude;
}

// A critically damped spring from `current` towards `target` over about `smoothTime` seconds.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float deltaTime) {
    // The floor keeps omega finite when the elasticity is 0; the return is then almost immediate.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * deltaTime;
    // Approximates exp(-x), for example 0.368 at x = 1. The denominator is at least 1 for any x
    // from 0 up, so a long frame cannot make the spring grow.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * deltaTime;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = deltaTime > 0 ? (output - target) / deltaTime : 0;
    }
    return output;
}

} // namespace

RectTransform* ScrollView::ViewRect() const {
    if (RectTransform* view = viewport.Get()) return view;
    return GetScreenObject().GetRectTransform();
}

// Must run again after anything moves or resizes the content or the view, because the offset and
// position calculations use only the stored bounds. Without a view the old bounds stay as they
// are.
void ScrollView::UpdateBounds() {
    RectTransform* view = ViewRect();
    RectTransform* moved = content.Get();
    if (view == nullptr) return;
    const Rect viewRect = view->GetRect();
    mViewBounds = {viewRect.Min(), viewRect.Max()};
    if (moved == nullptr) {
        mContentBounds = {};
        return;
    }
    Vector2 low{std::numeric_limits<float>::max(), std::numeric_limits<float>::max()};
    Vector2 high{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    // Taking the extremes of the corners in view space accounts for any scale or rotation between
    // content and view.
    for (const Vector3& corner : moved->GetWorldCorners()) {
        const Vector3 local = view->InverseTransformPoint(corner);
        low = {std::min(low.x, local.x), std::min(low.y, local.y)};
        high = {std::max(high.x, local.x), std::max(high.y, local.y)};
    }
    // Content smaller than the view is treated as filling it, around the content's pivot, so that a
    // short list rests where its pivot puts it instead of being pushed to one edge.
    Vector2 size = high - low;
    Vector2 centre = (low + high) * 0.5f;
    const Vector2 pivot = moved->Pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = AxisOf(mViewBounds.Size(), axis) - AxisOf(size, axis);
        if (excess > 0) {
            // Content 40 high with pivot y 1 in a view 100 high has an excess of 60, so the centre
            // moves down by 30: the enlarged bounds keep the content's top edge and grow only
            // downwards.
            AxisOf(centre, axis) -= excess * (AxisOf(pivot, axis) - 0.5f);
            AxisOf(size, axis) = AxisOf(mViewBounds.Size(), axis);
        }
    }
    mContentBounds = {centre - size * 0.5f, centre + size * 0.5f};
}

// Gives the correction needed if the content moved by `delta` from where it was last measured.
// With the view at 0 to 100 and the content at 0 to 300 in x, a delta of 20 puts the left edge at
// 20, so the offset is -20. An axis that is switched off gets no correction.
Vector2 ScrollView::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted) return offset;
    const Vector2 low = mContentBounds.min + delta;
    const Vector2 high = mContentBounds.max + delta;
    if (horizontal) {
        if (low.x > mViewBounds.min.x)
            offset.x = mViewBounds.min.x - low.x;
        else if (high.x < mViewBounds.max.x)
            offset.x = mViewBounds.max.x - high.x;
    }
    // Vertically the top edge wins: a list rests against the top of its view.
    if (vertical) {
        if (high.y < mViewBounds.max.y)
            offset.y = mViewBounds.max.y - high.y;
        else if (low.y > mViewBounds.min.y)
            offset.y = mViewBounds.min.y - low.y;
    }
    return offset;
}

void ScrollView::SetContentAnchoredPosition(Vector2 position) {
    RectTransform* moved = content.Get();
    if (moved == nullptr) return;
    const Vector2 current = moved->AnchoredPosition();
    if (!horizontal) position.x = current.x;
    if (!vertical) position.y = current.y;
    if (position == current) return;
    moved->SetAnchoredPosition(position);
    // Without this measurement LateUpdate would store bounds from before its own move and report a
    // second change on the next frame.
    UpdateBounds();
}

// ---- Drags and the wheel ----

void ScrollView::OnInitializePotentialDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    // Stops content that is still coasting before the drag proper begins.
    mVelocity = {};
}

void ScrollView::OnBeginDrag(PointerEventData& eventData) {
    RectTransform* view = ViewRect();
    if (eventData.button != PointerButton::Left || !IsActiveAndEnabled() || view == nullptr || !content) return;
    UpdateBounds();
    mPointerStartLocal = {};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position,
                                                             eventData.pressEventCamera.Get(), mPointerStartLocal);
    // OnDrag works from these two start values and not from step to step, so clamping or
    // resistance along the way does not shift the content's place relative to the pointer.
    mContentStartPosition = content->AnchoredPosition();
    mDragging = true;
}

void ScrollView::OnDrag(PointerEventData& eventData) {
    RectTransform* view = ViewRect();
    if (!mDragging || eventData.button != PointerButton::Left || !IsActiveAndEnabled() || view == nullptr || !content)
        return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*view, eventData.position,
                                                                  eventData.pressEventCamera.Get(), local))
        return;
    UpdateBounds();
    Vector2 position = mContentStartPosition + (local - mPointerStartLocal);
    // The bounds were measured with the content at its current position, so the offset is asked
    // for the difference from there, not from the start of the drag.
    const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    position = position + offset;
    // At this point the position is fully clamped; an elastic view gives part of the stretch back.
    // Pulled 100 past the left edge of a view 100 wide, the offset is -100, its rubber delta about
    // -35.5, and the content stays 35.5 out.
    if (movementType == MovementType::Elastic) {
        for (int axis = 0; axis < 2; ++axis)
            if (AxisOf(offset, axis) != 0)
                AxisOf(position, axis) -= RubberDelta(AxisOf(offset, axis), AxisOf(mViewBounds.Size(), axis));
    }
    SetContentAnchoredPosition(position);
}

void ScrollView::OnEndDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    mDragging = false;
}

void ScrollView::OnScroll(PointerEventData& eventData) {
    if (!IsActiveAndEnabled() || !content) return;
    UpdateBounds();
    // The wheel turned up brings the top of the content into view: the content moves down.
    Vector2 delta{eventData.scrollDelta.x, -eventData.scrollDelta.y};
    // A view that scrolls along one axis takes the larger wheel component, so a vertical wheel
    // also drives a horizontal list.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vector2 position = content->AnchoredPosition() + delta * scrollSensitivity;
    // An elastic view may be wheeled past its edge; LateUpdate then pulls it back.
    if (movementType == MovementType::Clamped)
        position = position + CalculateOffset(position - content->AnchoredPosition());
    SetContentAnchoredPosition(position);
}

// ---- Motion after release ----

void ScrollView::LateUpdate() {
    RectTransform* moved = content.Get();
    if (moved == nullptr) return;
    UpdateBounds();
    const float deltaTime = GetApp().GetClock().UnscaledDeltaTime();
    // With no delta this is how far the content is out of place right now.
    const Vector2 offset = CalculateOffset({});
    if (!mDragging && deltaTime > 0 && (offset != Vector2{} || mVelocity != Vector2{})) {
        Vector2 position = moved->AnchoredPosition();
        for (int axis = 0; axis < 2; ++axis) {
            float& speed = AxisOf(mVelocity, axis);
            if (movementType == MovementType::Elastic && AxisOf(offset, axis) != 0) {
                const float from = AxisOf(position, axis);
                // The spring's target is the edge itself, worked out anew each frame from the
                // current offset.
                AxisOf(position, axis) = SmoothDamp(from, from + AxisOf(offset, axis), speed, elasticity, deltaTime);
                if (std::fabs(speed) < 1) speed = 0;
            } else if (inertia) {
                // Raising the rate to the elapsed time makes the slowdown independent of the frame
                // rate: a rate of 0.25 leaves half the speed after half a second and a quarter
                // after one second.
                speed *= std::pow(decelerationRate, deltaTime);
                // The decay alone would never reach zero, so speeds below one unit per second are
                // cut off.
                if (std::fabs(speed) < 1) speed = 0;
                AxisOf(position, axis) += speed * deltaTime;
            } else {
                speed = 0;
            }
        }
        if (movementType == MovementType::Clamped)
            position = position + CalculateOffset(position - moved->AnchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (mDragging && inertia && deltaTime > 0) {
        const Vector2 newVelocity = (moved->AnchoredPosition() - mPrevPosition) * (1 / deltaTime);
        // Blending evens out jerky pointer movement: a frame of 0.02 seconds moves the velocity a
        // fifth of the way, and one of 0.1 seconds or more replaces it.
        const float blend = std::min(1.0f, deltaTime * 10);
        mVelocity = mVelocity + (newVelocity - mVelocity) * blend;
    }
    if (!mHasPrevious || mViewBounds != mPrevViewBounds || mContentBounds != mPrevContentBounds ||
        moved->AnchoredPosition() != mPrevPosition) {
        // The first pass only records a starting state, so listeners hear of changes and not of
        // the initial layout.
        const bool first = !mHasPrevious;
        // Stored before the listeners run: if one moves the content, the next frame still sees the
        // difference and reports it.
        UpdatePreviousData();
        if (!first) onValueChanged.Invoke(NormalizedPosition());
    }
}

void ScrollView::UpdatePreviousData() {
    mPrevPosition = content ? content->AnchoredPosition() : Vector2{};
    mPrevViewBounds = mViewBounds;
    mPrevContentBounds = mContentBounds;
    mHasPrevious = true;
}

void ScrollView::OnDisable() {
    // Ending the drag and the motion here keeps a view that is enabled again from resuming either.
    mDragging = false;
    mVelocity = {};
}

// ---- Normalised position ----

Vector2 ScrollView::NormalizedPosition() {
    UpdateBounds();
    Vector2 result;
    for (int axis = 0; axis < 2; ++axis) {
        // The part of the content that does not fit in the view. Content 300 long in a view of 100
        // hides 200; with its lower edge 50 below the view's, the position is 50 / 200 = 0.25. So
        // 0 shows the left or bottom end and 1 the right or top, and an overstretched view reads
        // outside that range.
        const float hidden = AxisOf(mContentBounds.Size(), axis) - AxisOf(mViewBounds.Size(), axis);
        const float shift = AxisOf(mViewBounds.min, axis) - AxisOf(mContentBounds.min, axis);
        if (hidden <= 0)
            AxisOf(result, axis) = shift > 0 ? 1.0f : 0.0f;
        else
            AxisOf(result, axis) = shift / hidden;
    }
    return result;
}

void ScrollView::SetNormalizedPosition(Vector2 position) {
    SetNormalizedAxis(position.x, 0);
    SetNormalizedAxis(position.y, 1);
}

void ScrollView::SetNormalizedAxis(float value, int axis) {
    RectTransform* moved = content.Get();
    if (moved == nullptr || !std::isfinite(value)) return;
    UpdateBounds();
    const float hidden = AxisOf(mContentBounds.Size(), axis) - AxisOf(mViewBounds.Size(), axis);
    // The inverse of NormalizedPosition: 0.25 with 200 hidden puts the content's lower edge 50
    // below the view's. The value is not clamped, so one outside 0 to 1 places the content past an
    // edge.
    const float wantedMin = AxisOf(mViewBounds.min, axis) - value * hidden;
    Vector2 position = moved->AnchoredPosition();
    const float shift = wantedMin - AxisOf(mContentBounds.min, axis);
    if (std::fabs(shift) <= 0.01f) return;
    AxisOf(position, axis) += shift;
    // Set directly: code may place the content on an axis the user cannot drag.
    moved->SetAnchoredPosition(position);
    // Leftover speed would carry the content away from the place just set; the other axis keeps
    // its motion.
    AxisOf(mVelocity, axis) = 0;
    UpdateBounds();
}

// Lists settings only; the velocity, drag state and measured bounds are working state and stay
// out.
std::vector<FieldInfo> ScrollView::Fields() {
    return {
        Field("content", &ScrollView::content),
        Field("viewport", &ScrollView::viewport),
        Field("horizontal", &ScrollView::horizontal),
        Field("vertical", &ScrollView::vertical),
        Field("movementType", &ScrollView::movementType),
        Field("elasticity", &ScrollView::elasticity),
        Field("inertia", &ScrollView::inertia),
        Field("decelerationRate", &ScrollView::decelerationRate),
        Field("scrollSensitivity", &ScrollView::scrollSensitivity),
    };
}

} // namespace skiff::engine
