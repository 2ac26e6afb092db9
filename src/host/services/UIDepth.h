#pragma once
// Drawing order of a screen within its layer: UIDepth applies an order to the object's own canvas (UI)
// or to its renderers (particles, meshes); UISortingOrder draws a nested canvas or renderers a number of
// steps above the enclosing canvas, once at start.

#include "engine/object/ScreenObject.h"

namespace skiff::host {

class UIDepth : public engine::Component {
    SKIFF_COMPONENT(UIDepth)
public:
    int m_order = 2;
    bool isUI = true;

    int Order() const { return m_order; }
    void SetOrder(int value);
    // Applies the order now.
    void Refresh();

protected:
    void Start() override { Refresh(); }
    void OnEnable() override;

private:
    bool mStartedOnce = false;
};

class UISortingOrder : public engine::Component {
    SKIFF_COMPONENT(UISortingOrder)
public:
    int orderInParent = 1;

protected:
    void Start() override;
};

} // namespace skiff::host
