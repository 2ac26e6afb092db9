// The progress bar's set-up from its direction, its redraw from the value, the caption and the slide.
#include "host/ui/UIProgressBar.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>

namespace skiff::host {

using engine::RectTransform;
using engine::Vector2;

// Keeps a clamped value and shows it as the length of the foreground against the background.
// SetValue, the caption call and the slide in Update all pass through Clamped and end in Redraw.
// Redraw calls SetUp first, so a value set before Start still finds the rectangles, pivots and
// anchors prepared.
std::string UIProgressBar::FloatText(float value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string's end comes from result.ptr.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

float UIProgressBar::Clamped(float value) const {
    // An inverted range would make std::clamp undefined; the value then sits at the minimum.
    if (!(MinValue < MaxValue)) return MinValue;
    // True only for NaN, which std::clamp would hand back unchanged.
    if (value != value) return MinValue;
    return std::clamp(value, MinValue, MaxValue);
}

void UIProgressBar::Start() { SetUp(); }

void UIProgressBar::SetUp() {
    // Background doubles as the "done" mark. It is set before the Redraw at the end, whose own
    // call to SetUp therefore returns here instead of recursing.
    if (Background) return;
    engine::ScreenObject& self = GetScreenObject();
    Background = engine::Ref<engine::ScreenObject>(&self);
    if (!Foreground) Foreground = engine::Ref<engine::ScreenObject>(self.Child(0));
    if (!TextValue) TextValue = engine::Ref<engine::ScreenObject>(self.Child(1));
    RawValue = Clamped(RawValue);
    // The pivot marks the edge that stays put while the size changes: x = 0 holds the left edge,
    // so the bar grows to the right.
    Vector2 pivot{0.5f, 0.5f};
    switch (Type) {
    case ProgressBarType::LeftToRight: pivot.x = 0; break;
    case ProgressBarType::RightToLeft: pivot.x = 1; break;
    case ProgressBarType::TopToBottom: pivot.y = 1; break;
    case ProgressBarType::BottomToTop: pivot.y = 0; break;
    }
    RectTransform* back = self.GetRectTransform();
    RectTransform* front = Foreground ? Foreground->GetRectTransform() : nullptr;
    if (AutoSetPivot) {
        if (back != nullptr) back->SetPivot(pivot);
        if (front != nullptr) front->SetPivot(pivot);
    }
    if (front != nullptr && AutoSetAnchor) {
        front->SetAnchorMin({0, 0});
        front->SetAnchorMax({1, 1});
        front->SetAnchoredPosition({Offest, 0});
    }
    // Redraw, called next, rewrites the component along the bar, so this lasts only across it.
    if (front != nullptr && FrontGroundFillBackGround) front->SetSizeDelta({Offest, Offest});
    Redraw();
}

void UIProgressBar::Redraw() {
    SetUp();
    RectTransform* front = Foreground ? Foreground->GetRectTransform() : nullptr;
    RectTransform* back = Background ? Background->GetRectTransform() : nullptr;
    if (front == nullptr || back == nullptr) return;
    const float range = MaxValue - MinValue;
    // An empty or inverted range shows an empty bar rather than dividing by zero.
    const float fraction = range > 0 ? RawValue / range : 0;
    const engine::Rect rect = back->GetRect();
    const float length = IsHorizontal() ? rect.width : rect.height;
    // The size delta is relative to the stretched anchors, hence negative. With length 200,
    // fraction 0.25 and Offest 5 it is -10 - 150 = -160, which leaves a bar 40 long.
    const float delta = -2 * Offest - length * (1 - fraction);
    Vector2 size = front->SizeDelta();
    if (IsHorizontal())
        size.x = delta;
    else
        size.y = delta;
    front->SetSizeDelta(size);
}

void UIProgressBar::SetValue(float value) {
    RawValue = Clamped(value);
    Redraw();
}

void UIProgressBar::ChangeValueToText(float curValue, float maxValue) {
    // The bar takes the ratio, the caption the raw numbers: 50 and 200 set 0.25 and read "50/200".
    // With both at 0 the ratio is NaN, which Clamped turns into MinValue.
    SetValue(curValue / maxValue);
    engine::ScreenObject* caption = TextValue.Get();
    if (caption == nullptr) return;
    if (auto* text = caption->GetComponent<engine::Text>())
        text->SetText(FloatText(curValue) + "/" + FloatText(maxValue));
}

void UIProgressBar::TweenToValue(float toValue, float time) {
    // Written as a negation so that a NaN time also takes the immediate path; Update divides by
    // tweenTime.
    if (!(time > 0)) {
        tweening = false;
        SetValue(toValue);
        return;
    }
    targetValue = toValue;
    passedTime = 0;
    // The whole distance, measured from the value shown now, so a slide that replaces another
    // continues from where that one stood.
    tweenValue = toValue - RawValue;
    tweenTime = time;
    tweening = true;
}

void UIProgressBar::Update() {
    if (!tweening) return;
    const float frame = GetApp().GetClock().DeltaTime();
    passedTime += frame;
    // Each frame adds its share of the distance: 0.6 over 2 seconds with a frame of 0.5 adds 0.15.
    SetValue(RawValue + tweenValue * (frame / tweenTime));
    if (tweenTime <= passedTime) {
        tweening = false;
        // Lands exactly on the target, whatever the last frame overshot or rounding left over.
        SetValue(targetValue);
    }
}

void UIProgressBar::OnDestroy() {
    Foreground = {};
    Background = {};
}

} // namespace skiff::host
