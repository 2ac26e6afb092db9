#pragma once
// Slider: a value between a minimum and a maximum, shown by a fill rectangle that stretches from the
// start of the slider to the value and a handle rectangle placed at the value (both by their anchors,
// as fractions of their parents' rectangles, along the slider's direction).

#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiEvent.h"

namespace skiff::engine {

class RectTransform;
struct FieldInfo;

class Slider : public Component,
               public IPointerDownHandler,
               public IInitializePotentialDragHandler,
               public IDragHandler {
    SKIFF_COMPONENT(Slider)
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;

    // Rounded to a whole number when WholeNumbers() is on.
    float Value() const;
    // Clamps to [MinValue, MaxValue] (and rounds for whole numbers), lays the fill and handle out and,
    // when the value changed, calls onValueChanged with the new value.
    void SetValue(float value);
    // The same without calling onValueChanged.
    void SetValueWithoutNotify(float value);
    float MinValue() const { return mMinValue; }
    // Clamps the current value into the new range (notifying when it changes).
    void SetMinValue(float value);
    float MaxValue() const { return mMaxValue; }
    void SetMaxValue(float value);
    bool WholeNumbers() const { return mWholeNumbers; }
    void SetWholeNumbers(bool value);
    // The value as a fraction of the range; 0 when the range is empty.
    float NormalizedValue() const;
    void SetNormalizedValue(float fraction);
    Direction GetDirection() const { return mDirection; }
    void SetDirection(Direction direction);
    // Whether pointer input may move the slider (kept for the event system; code can always set values).
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool value) { mInteractable = value; }

    // Lays the fill and handle out for the current value.
    void UpdateVisuals();

    // The pointer sets the value where it presses and follows it while it drags (every movement, no
    // threshold): its position along the slider's track (the handle's or else the fill's parent
    // rectangle, or the slider's own) as a fraction of the track.
    void OnPointerDown(PointerEventData& eventData) override;
    void OnInitializePotentialDrag(PointerEventData& eventData) override;
    void OnDrag(PointerEventData& eventData) override;

    // Called with the new value after every change that is not made without notification.
    UiEvent<float> onValueChanged;
    Ref<RectTransform> fillRect;
    Ref<RectTransform> handleRect;

    static std::vector<FieldInfo> Fields();

protected:
    void OnEnable() override;

private:
    void Set(float value, bool notify);
    void UpdateDrag(const PointerEventData& eventData);
    float ClampValue(float value) const;
    int Axis() const { return mDirection == Direction::LeftToRight || mDirection == Direction::RightToLeft ? 0 : 1; }
    bool ReverseValue() const { return mDirection == Direction::RightToLeft || mDirection == Direction::TopToBottom; }

    float mMinValue = 0;
    float mMaxValue = 1;
    bool mWholeNumbers = false;
    float mValue = 0;
    Direction mDirection = Direction::LeftToRight;
    bool mInteractable = true;
};

} // namespace skiff::engine
