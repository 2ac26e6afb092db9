#pragma once
// UIProgressBar: shows a value between a minimum and a maximum by resizing a foreground rectangle inside
// a background rectangle, in one of four directions, with an optional "current/maximum" caption and a
// timed linear slide to a new value.

#include "engine/object/ScreenObject.h"

#include <string>

namespace skiff::host {

class UIProgressBar : public engine::Component {
    SKIFF_COMPONENT(UIProgressBar)
public:
    enum class ProgressBarType : int32_t { LeftToRight = 0, RightToLeft = 1, TopToBottom = 2, BottomToTop = 3 };

    float MinValue = 0;
    float MaxValue = 1;
    float RawValue = 0.3f;
    float Offest = 0; // sic: the name templates and scripts use
    ProgressBarType Type = ProgressBarType::LeftToRight;
    bool FrontGroundFillBackGround = false;
    bool AutoSetPivot = true;
    bool AutoSetAnchor = true;
    engine::Ref<engine::ScreenObject> Foreground;
    engine::Ref<engine::ScreenObject> Background;
    engine::Ref<engine::ScreenObject> TextValue;
    bool tweening = false;
    float tweenValue = 0;
    float tweenTime = 0;
    float passedTime = 0;
    float targetValue = 0;

    float Value() const { return RawValue; }
    // Clamps to [MinValue, MaxValue], stores and redraws.
    void SetValue(float value);
    // Value = curValue / maxValue; the caption, when there is one, reads "cur/max".
    void ChangeValueToText(float curValue, float maxValue);
    // Slides to `toValue` in `time` seconds; 0 or less sets it at once. Replaces a running slide.
    void TweenToValue(float toValue, float time);

    bool IsHorizontal() const { return Type == ProgressBarType::LeftToRight || Type == ProgressBarType::RightToLeft; }

    // The shortest text that reads back as the same 32-bit float: 50 is "50", 12.5 is "12.5".
    static std::string FloatText(float value);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetUp();
    void Redraw();
    float Clamped(float value) const;
};

} // namespace skiff::host
