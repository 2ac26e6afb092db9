// The endless scroller's per-frame step.
#include "host/ui/UIInfiniteScroller.h"

#include "engine/loop/App.h"

namespace skiff::host {

void UIInfiniteScroller::Start() {
    mRect = engine::Ref<engine::RectTransform>(GetScreenObject().GetRectTransform());
    // The size is read once here, so a later resize does not change the wrap distance.
    if (mRect) mSize = mRect->SizeDelta();
}

void UIInfiniteScroller::Update() {
    engine::RectTransform* rect = mRect.Get();
    if (!mPlaying || rect == nullptr) return;
    const float frame = GetApp().GetClock().DeltaTime();
    engine::Vector2 at = rect->AnchoredPosition();
    at.x -= speed.x * frame;
    at.y += speed.y * frame;
    // Adding the size, not resetting to zero, keeps the overshoot: with a width of 100, -103
    // becomes -3 and the motion shows no jump.
    if (at.x < -mSize.x) at.x += mSize.x;
    if (at.y < -mSize.y) at.y += mSize.y;
    rect->SetAnchoredPosition(at);
}

} // namespace skiff::host
