#pragma once
// UIContentSize: sizes a container to the sum of its visible rows (a list whose rows differ in height).

#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"

#include <vector>

namespace skiff::host {

class UIContentSize : public engine::Component {
    SKIFF_COMPONENT(UIContentSize)
public:
    engine::Ref<engine::RectTransform> startRect;
    engine::Ref<engine::RectTransform> targetRect;
    std::vector<engine::Ref<engine::RectTransform>> childRect;
    float heigthOffset = 0; // sic: the name templates and scripts use
    float widthOffset = 0;
    bool elideWidth = false;
    float firstHight = 0; // sic: a name scripts or templates use
    bool elideFirst = false;

    void AddRect(engine::RectTransform* rect) { childRect.emplace_back(rect); }
    // The summed heights of the active rows plus heigthOffset (at least firstHight with elideFirst).
    float RecoknHight() const; // sic: a name scripts or templates use
    float RecoknWidth() const; // sic: a name scripts or templates use
    void Caculate();           // sic: a name scripts or templates use
    void Resetting();

protected:
    void Start() override;
};

} // namespace skiff::host
