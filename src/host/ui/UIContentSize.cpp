// The content sizer's sums over its active rows.
#include "host/ui/UIContentSize.h"

#include "engine/io/Log.h"

namespace skiff::host {

// A missing target is logged but does not stop the set-up: startRect is then empty too, and
// Caculate returns early.
void UIContentSize::Start() {
    if (!targetRect) engine::Log::Error("Parent Is Null"); // sic: log readers
    startRect = targetRect;
}

// Rows that are gone or inactive add nothing. Active rows of 40 and 60 with an offset of 10 give
// 110; with elideFirst and a firstHight of 150 the result is 150.
float UIContentSize::RecoknHight() const {
    float height = 0;
    for (const auto& row : childRect)
        if (const engine::RectTransform* rect = row.Get(); rect != nullptr && rect->GetScreenObject().ActiveSelf())
            height += rect->SizeDelta().y;
    height += heigthOffset;
    if (elideFirst && firstHight > height) return firstHight;
    return height;
}

float UIContentSize::RecoknWidth() const {
    float width = 0;
    for (const auto& row : childRect)
        if (const engine::RectTransform* rect = row.Get(); rect != nullptr && rect->GetScreenObject().ActiveSelf())
            width += rect->SizeDelta().x;
    return width + widthOffset;
}

void UIContentSize::Caculate() {
    engine::RectTransform* target = targetRect.Get();
    if (target == nullptr) return;
    // The height written here is only a placeholder; the next line reads the width back and sets
    // the real height.
    if (elideWidth) target->SetSizeDelta({RecoknWidth(), 0});
    target->SetSizeDelta({target->SizeDelta().x, RecoknHight()});
}

// Rows, firstHight and both elide flags stay as they are.
void UIContentSize::Resetting() {
    heigthOffset = 0;
    widthOffset = 0;
    targetRect = startRect;
}

} // namespace skiff::host
