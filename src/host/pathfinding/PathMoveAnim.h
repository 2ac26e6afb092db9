#pragma once
// PathMoveAnim: walks its UI element back and forth along the points set on its template (a patrolling
// figure on a map screen) and turns the figure's role animation to face each leg: right 2, left 1, up 3,
// down 0.

#include "engine/base/Math.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "host/animation/UIRoleAnimation.h"

#include <vector>

namespace skiff::host {

class PathMoveAnim : public engine::AnimatedComponent {
    SKIFF_COMPONENT(PathMoveAnim)
public:
    std::vector<engine::Vector3> pathpoints; // in the element's anchored-position space
    engine::Ref<engine::RectTransform> rect;
    float movespeed = 10;
    int index = 0;
    float distance = 0;
    bool forward = true;
    engine::Ref<UIRoleAnimation> ani;

    // The action facing along d: right 2, left 1, up 3, otherwise down 0.
    static int FacingOf(engine::Vector3 d);

protected:
    void Start() override;
    void Update() override;
};

} // namespace skiff::host
