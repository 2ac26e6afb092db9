#pragma once
// UIScrollNumber: a slot-machine rolling number. A vertical recycled layout on "Viewport/Content" shows a
// strip of cells ("-", random digits, then the result) which a tween scrolls until the result cell is in
// view; the callback runs when the scroll ends.

#include "engine/object/ScreenObject.h"
#include "engine/tween/Ease.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace skiff::engine {
class ScrollView;
class Text;
} // namespace skiff::engine

namespace skiff::host {

class UILayoutVertical;

class UIScrollNumber : public engine::Component {
    SKIFF_COMPONENT(UIScrollNumber)
public:
    int count = 20;
    float time = 1;
    engine::Ease ease = engine::Ease::OutSine;

    // Rolls and stops on `result`; `callback` runs once when the scroll ends.
    void Play(const std::string& result, std::function<void()> callback);
    // Back to the resting single "-" cell; the content stays where it is.
    void Clear();

    const std::vector<std::string>& Cells() const { return mList; }
    bool IsStarted() const { return mStarted; }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    void Show(int cells);

    engine::Ref<engine::ScrollView> mScroll;
    engine::Ref<UILayoutVertical> mLayout;
    std::vector<std::string> mList{"-"};
    std::unordered_map<engine::ScreenObject*, engine::Ref<engine::Text>> mRenders;
    bool mStarted = false;
};

} // namespace skiff::host
