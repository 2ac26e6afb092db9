#pragma once
// UIScrollPage: turns a horizontal scroll view into a pager. A drag longer than a threshold flips to the
// next or the previous page, a shorter one springs back, and scripts can jump to a page.

#include "engine/base/Math.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"

#include <functional>

namespace skiff::engine {
class ScrollView;
class RectTransform;
} // namespace skiff::engine

namespace skiff::host {

class UIScrollPage : public engine::Component, public engine::IBeginDragHandler, public engine::IEndDragHandler {
    SKIFF_COMPONENT(UIScrollPage)
public:
    engine::Ref<engine::ScrollView> target;
    engine::Vector3 position;
    engine::Vector2 startPosition;
    float viewWidth = 0;
    int currentPage = 1;
    float nextPageThreshold = 100;
    float springStrength = 0.3f;
    float offset = 0;
    bool isAbsolute = false;
    std::function<void()> onBegin;
    std::function<void()> onEnd;
    std::function<void(int)> onFinish;

    // Clamps to [1, MaxPage]; the current page changes nothing.
    void MoveToPage(int page);
    int MaxPage() const;
    void OnBeginDrag(engine::PointerEventData& eventData) override;
    void OnEndDrag(engine::PointerEventData& eventData) override;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::RectTransform* Content() const;
    void NextPage();
    void PreviousPage();
    void MoveContent();
    void Finish();
};

} // namespace skiff::host
