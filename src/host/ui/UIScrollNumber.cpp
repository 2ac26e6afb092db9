// The rolling number: its strip of cells filled through the layout, and the tween that rolls it.
#include "host/ui/UIScrollNumber.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/tween/TweenService.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "host/services/Util.h"
#include "host/ui/UILayout.h"

namespace skiff::host {

using engine::RectTransform;
using engine::ScreenObject;
using engine::Vector2;

// Rolls a strip of text cells until the result comes into view. Start finds the layout and gives
// it two callbacks: one records the Text of each new cell, the other fills a cell from mList. Play
// and Clear rewrite mList and then call Show, which makes the layout rebuild; Play also starts the
// tween that moves the content. Without the layout, Play returns at once and its callback does not
// run.
void UIScrollNumber::Start() {
    mScroll = engine::Ref<engine::ScrollView>(GetScreenObject().GetComponent<engine::ScrollView>());
    UILayoutVertical* layout = Util::Get<UILayoutVertical>(&GetScreenObject(), "Viewport/Content"); // sic: a fixed name
    if (layout == nullptr) {
        engine::Log::Warning("UIScrollNumber '" + GetScreenObject().Name() +
                             "': no UILayoutVertical on 'Viewport/Content'; the number does not roll");
        return;
    }
    mLayout = engine::Ref<UILayoutVertical>(layout);
    // Looks the Text up once per cell, so that onUpdate needs only a map lookup while the strip
    // rolls.
    layout->onCreate = [this](ScreenObject* cell) {
        if (cell != nullptr) mRenders[cell] = engine::Ref<engine::Text>(cell->GetComponent<engine::Text>());
    };
    layout->onUpdate = [this](ScreenObject* cell, int index) {
        auto found = mRenders.find(cell);
        // The layout counts cells from 1 and mList from 0. A cell that was not recorded or an
        // index outside the list is left as it is.
        if (found == mRenders.end() || index < 1 || index > static_cast<int>(mList.size())) return;
        if (engine::Text* text = found->second.Get()) text->SetText(mList[static_cast<size_t>(index - 1)]);
    };
    // Set after both callbacks, so the cells made from this renderer are recorded and filled.
    layout->SetItemRenderer(Util::Child(&GetScreenObject(), "Viewport/Content/Render")); // sic: a fixed name
    mStarted = true;
    mList.assign(1, "-");
    Show(1);
}

// mList must already hold the new strip, because the layout's onUpdate reads the texts from it.
void UIScrollNumber::Show(int cells) {
    UILayoutVertical* layout = mLayout.Get();
    if (layout == nullptr) return;
    layout->SetDataCountOnly(cells);
    layout->Rebuild();
}

void UIScrollNumber::Play(const std::string& result, std::function<void()> callback) {
    UILayoutVertical* layout = mLayout.Get();
    if (layout == nullptr || layout->Content() == nullptr) return;
    // At least the "-" cell and the result, so the strip always travels one cell.
    const int cells = count > 1 ? count : 1;
    // With count 20 the strip is "-", 19 random entries and the result: 21 cells, of which the
    // result is the last.
    mList.assign(1, "-");
    for (int i = 1; i < cells; ++i) mList.push_back(std::to_string(Util::RandomInt(0, 10)));
    mList.push_back(result);
    Show(static_cast<int>(mList.size()));
    RectTransform* content = layout->Content();
    // Back to the top, so that each roll starts at the "-" cell; x is kept.
    content->SetAnchoredPosition({content->AnchoredPosition().x, 0});
    // One cell less than the strip holds: 20 cells of height 50 give 1000, which brings the 21st
    // to where the first was.
    const float travel = layout->cellHeight * static_cast<float>(cells);
    // The tween can outlive the content, so its functions hold a Ref and test it on each use.
    engine::Ref<RectTransform> target(content);
    GetApp()
        .Tweens()
        .To<float>([target] { return target ? target->AnchoredPosition().y : 0.0f; },
                   [target](float y) {
                       if (RectTransform* rect = target.Get())
                           rect->SetAnchoredPosition({rect->AnchoredPosition().x, y});
                   },
                   travel, time)
        .SetEase(ease)
        .SetTarget(engine::Ref<engine::Object>(content))
        .OnComplete([callback = std::move(callback)] {
            // Calling an empty std::function would throw, so Play accepts one and skips it here.
            if (callback) callback();
        });
}

void UIScrollNumber::OnDestroy() {
    // The layout may outlive this widget; its callbacks point here.
    if (UILayoutVertical* layout = mLayout.Get()) {
        layout->onCreate = nullptr;
        layout->onUpdate = nullptr;
    }
}

void UIScrollNumber::Clear() {
    // mStarted stays false when Start found no layout; there is then no strip to reset.
    if (!mStarted) return;
    if (engine::ScrollView* scroll = mScroll.Get()) scroll->vertical = false;
    mList.assign(1, "-");
    Show(1);
}

} // namespace skiff::host
