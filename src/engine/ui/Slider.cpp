// Slider value rules and the fill and handle layout.
#include "engine/ui/Slider.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransformUtility.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

// Keeps a number inside a range and mirrors it in the anchors of two optional rectangles.
// SetValue, the range setters and the whole-number switch all go through Set, which clamps,
// stores, lays out and only then notifies. Pointer input takes the opposite path: UpdateDrag turns
// a screen position into a fraction of the track, and SetNormalizedValue turns that into a value
// for SetValue. OnEnable corrects the stored value without notifying.
float Slider::ClampValue(float value) const {
    // A range given upside down still clamps between its two ends.
    const float low = std::min(mMinValue, mMaxValue);
    const float high = std::max(mMinValue, mMaxValue);
    // std::clamp would let NaN through, and as NaN never equals itself, Set would then see a
    // change on every call.
    if (std::isnan(value)) value = low;
    value = std::clamp(value, low, high);
    if (mWholeNumbers) value = std::round(value);
    return value;
}

// Rounds again because mValue may still hold a loaded fraction until OnEnable has clamped it.
float Slider::Value() const { return mWholeNumbers ? std::round(mValue) : mValue; }

void Slider::SetValue(float value) { Set(value, true); }

void Slider::SetValueWithoutNotify(float value) { Set(value, false); }

void Slider::Set(float value, bool notify) {
    const float clamped = ClampValue(value);
    // Compares after clamping, so setting 5 on a 0 to 1 slider already at 1 neither lays out nor
    // notifies.
    if (clamped == mValue) return;
    mValue = clamped;
    UpdateVisuals();
    // Comes last, so listeners find the value and the rectangles already updated.
    if (notify) onValueChanged.Invoke(mValue);
}

void Slider::SetMinValue(float value) {
    if (mMinValue == value) return;
    mMinValue = value;
    Set(mValue, true);
    // Set returns early when the value survives the new range, yet its fraction has moved: 5 in 0
    // to 10 is 0.5, but in 4 to 10 about 0.17.
    UpdateVisuals();
}

void Slider::SetMaxValue(float value) {
    if (mMaxValue == value) return;
    mMaxValue = value;
    Set(mValue, true);
    UpdateVisuals();
}

void Slider::SetWholeNumbers(bool value) {
    if (mWholeNumbers == value) return;
    mWholeNumbers = value;
    Set(mValue, true);
    UpdateVisuals();
}

float Slider::NormalizedValue() const {
    // Guards the division below against an empty or nearly empty range.
    if (std::fabs(mMaxValue - mMinValue) < 1e-6f) return 0;
    return std::clamp((Value() - mMinValue) / (mMaxValue - mMinValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float fraction) {
    SetValue(Lerp(mMinValue, mMaxValue, std::clamp(fraction, 0.0f, 1.0f)));
}

void Slider::SetDirection(Direction direction) {
    if (mDirection == direction) return;
    mDirection = direction;
    UpdateVisuals();
}

void Slider::UpdateVisuals() {
    const int axis = Axis();
    const float fraction = NormalizedValue();
    auto setAxis = [axis](Vector2& v, float value) { (axis == 0 ? v.x : v.y) = value; };
    if (RectTransform* fill = fillRect.Get()) {
        Vector2 anchorMin{0, 0};
        Vector2 anchorMax{1, 1};
        if (ReverseValue()) {
            // Reversed directions pin the far end and move the near one: at 0.25 the fill spans
            // 0.75 to 1.
            setAxis(anchorMin, 1 - fraction);
        } else {
            setAxis(anchorMax, fraction);
        }
        fill->SetAnchorMin(anchorMin);
        fill->SetAnchorMax(anchorMax);
    }
    if (RectTransform* handle = handleRect.Get()) {
        Vector2 anchorMin{0, 0};
        Vector2 anchorMax{1, 1};
        const float at = ReverseValue() ? 1 - fraction : fraction;
        setAxis(anchorMin, at);
        // Equal anchors along the axis make the handle a point that travels; across the axis it
        // still spans its parent.
        setAxis(anchorMax, at);
        handle->SetAnchorMin(anchorMin);
        handle->SetAnchorMax(anchorMax);
    }
}

void Slider::OnEnable() {
    // A value from a template may lie outside the range given beside it; bring it in quietly.
    mValue = ClampValue(mValue);
    UpdateVisuals();
}

// ---- Pointer input ----

void Slider::UpdateDrag(const PointerEventData& eventData) {
    RectTransform* track = nullptr;
    for (const Ref<RectTransform>& part : {handleRect, fillRect}) {
        if (RectTransform* rect = part.Get()) {
            ScreenObject* parent = rect->GetScreenObject().Parent();
            // A part placed directly under the slider gives no track of its own, so the loop goes
            // on from the handle to the fill.
            if (parent != nullptr && parent != &GetScreenObject()) track = parent->GetRectTransform();
            if (track != nullptr) break;
        }
    }
    if (track == nullptr) track = GetScreenObject().GetRectTransform();
    if (track == nullptr) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, eventData.position,
                                                                  eventData.pressEventCamera.Get(), local))
        return;
    const Rect rect = track->GetRect();
    const int axis = Axis();
    const float length = axis == 0 ? rect.width : rect.height;
    if (length <= 0) return;
    // Subtracting the rectangle's edge makes the result independent of the pivot: local x 50 in a
    // track from -100 to 100 gives 150 / 200 = 0.75, which RightToLeft turns into 0.25.
    float fraction = ((axis == 0 ? local.x - rect.x : local.y - rect.y)) / length;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    SetNormalizedValue(ReverseValue() ? 1 - fraction : fraction);
}

void Slider::OnPointerDown(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !mInteractable) return;
    UpdateDrag(eventData);
}

void Slider::OnInitializePotentialDrag(PointerEventData& eventData) { eventData.useDragThreshold = false; }

void Slider::OnDrag(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left || !mInteractable) return;
    UpdateDrag(eventData);
}

std::vector<FieldInfo> Slider::Fields() {
    return {
        Field("minValue", &Slider::mMinValue),         Field("maxValue", &Slider::mMaxValue),
        Field("wholeNumbers", &Slider::mWholeNumbers), Field("value", &Slider::mValue),
        Field("direction", &Slider::mDirection),       Field("interactable", &Slider::mInteractable),
        Field("fillRect", &Slider::fillRect),          Field("handleRect", &Slider::handleRect),
    };
}

} // namespace skiff::engine
