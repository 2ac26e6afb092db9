// The pager's page decisions at the end of a drag, its jumps, and the tweened moves of the content.
#include "host/ui/UIScrollPage.h"

#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

namespace skiff::host {

using engine::RectTransform;
using engine::Vector2;

// Snaps a scroll view's content to whole pages. A drag stores the content's place in position, and
// its end either tweens back there or moves position by one page first. MoveToPage sets position
// directly; all three ways go through MoveContent, which reads its goal from position. Pages count
// from 1, and onFinish hears the new page when the move starts, not when it ends.
void UIScrollPage::Start() {
    target = engine::Ref<engine::ScrollView>(GetScreenObject().GetComponent<engine::ScrollView>());
    if (RectTransform* own = GetScreenObject().GetRectTransform()) viewWidth = own->SizeDelta().x;
    if (RectTransform* content = Content()) startPosition = content->AnchoredPosition();
}

void UIScrollPage::OnDestroy() {
    onBegin = nullptr;
    onEnd = nullptr;
    onFinish = nullptr;
}

RectTransform* UIScrollPage::Content() const {
    engine::ScrollView* scroll = target.Get();
    return scroll != nullptr ? scroll->content.Get() : nullptr;
}

int UIScrollPage::MaxPage() const {
    RectTransform* content = Content();
    // A page of no width cannot be counted: one page.
    if (content == nullptr || !(viewWidth > 0)) return 1;
    // A partly filled last page counts: content 2500 wide in a view of 1000 gives 3. The division
    // is done in double and capped before the cast, as converting a value beyond int's range is
    // undefined.
    const double pages = std::ceil(static_cast<double>(content->SizeDelta().x) / viewWidth);
    return pages < 1 ? 1 : pages > 1e6 ? 1000000 : static_cast<int>(pages);
}

void UIScrollPage::OnBeginDrag(engine::PointerEventData&) {
    RectTransform* content = Content();
    if (content == nullptr) return;
    // This is both the place a short drag springs back to and the base for a relative page step.
    position = content->AnchoredPosition3D();
    if (onBegin) {
        // Called through a copy, so the callback may replace or clear onBegin while it runs.
        auto call = onBegin;
        call();
    }
}

void UIScrollPage::OnEndDrag(engine::PointerEventData& eventData) {
    if (Content() == nullptr) return;
    // Measured from press to release of the pointer, not by how far the content moved. With a
    // threshold of 100, exactly 100 springs back, 150 goes to the previous page and -150 to the
    // next.
    const float dx = (eventData.position - eventData.pressPosition).x;
    if (std::fabs(dx) <= nextPageThreshold)
        MoveContent();
    else if (dx > 0)
        PreviousPage();
    else
        NextPage();
    if (onEnd) {
        auto call = onEnd;
        call();
    }
}

void UIScrollPage::NextPage() {
    // On the last page nothing happens: no tween starts and onFinish is not called.
    if (currentPage >= MaxPage()) return;
    const int page = currentPage;
    currentPage = page + 1;
    // The old page number equals the new page's index from 0. With width 1000 and offset 20, going
    // from page 1 to 2 gives -1020; the relative form subtracts 1020 from position instead.
    position.x = isAbsolute ? -(viewWidth + offset) * static_cast<float>(page) : position.x - viewWidth - offset;
    MoveContent();
    Finish();
}

void UIScrollPage::PreviousPage() {
    if (currentPage < 2) return;
    const int page = currentPage;
    currentPage = page - 1;
    // The new page's index from 0 is page - 2: from page 3 to 2 it is 1, so x is -1020 with the
    // same sizes.
    position.x = isAbsolute ? -(viewWidth + offset) * static_cast<float>(page - 2) : position.x + viewWidth + offset;
    MoveContent();
    Finish();
}

void UIScrollPage::MoveToPage(int page) {
    RectTransform* content = Content();
    if (content == nullptr) return;
    // MaxPage is at least 1, which keeps the range valid for std::clamp.
    const int clamped = std::clamp(page, 1, MaxPage());
    if (clamped == currentPage) return;
    const engine::Vector3 now = content->AnchoredPosition3D();
    // Uses the absolute formula whatever isAbsolute says, since a jump has no drag to start from.
    position = {-(viewWidth + offset) * static_cast<float>(clamped - 1), now.y, now.z};
    MoveContent();
    // Must precede Finish, which passes currentPage on.
    currentPage = clamped;
    Finish();
}

// springStrength serves as the tween's duration, so a larger value makes a slower move. Only x and
// y are tweened.
void UIScrollPage::MoveContent() {
    RectTransform* content = Content();
    if (content == nullptr) return;
    engine::Ref<RectTransform> moved(content);
    GetApp()
        .Tweens()
        .To<Vector2>([moved] { return moved ? moved->AnchoredPosition() : Vector2{}; },
                     [moved](Vector2 at) {
                         if (RectTransform* rect = moved.Get()) rect->SetAnchoredPosition(at);
                     },
                     Vector2{position.x, position.y}, springStrength)
        .SetTarget(engine::Ref<engine::Object>(content));
}

void UIScrollPage::Finish() {
    if (!onFinish) return;
    auto call = onFinish;
    call(currentPage);
}

} // namespace skiff::host
