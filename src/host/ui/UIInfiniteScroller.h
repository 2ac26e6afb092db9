#pragma once
// UIInfiniteScroller: scrolls its own rectangle endlessly (a moving background, a ticker), wrapping back
// by its size once it has moved a whole size to the left or down.

#include "engine/base/Math.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"

namespace skiff::host {

class UIInfiniteScroller : public engine::Component {
    SKIFF_COMPONENT(UIInfiniteScroller)
public:
    engine::Vector2 speed;
    engine::Ref<engine::RectTransform> mRect;
    engine::Vector2 mSize;

    void Play() { mPlaying = true; }
    void Stop() { mPlaying = false; }
    bool IsPlaying() const { return mPlaying; }

protected:
    void Start() override;
    void Update() override;

private:
    bool mPlaying = false;
};

} // namespace skiff::host
