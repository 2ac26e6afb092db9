// One step of the patrol: move towards the aimed point, and turn at it.
#include "host/pathfinding/PathMoveAnim.h"

#include <cmath>

namespace skiff::host {

namespace {

// Moves a UI element along a list of points and turns its role animation at the points it reaches.
// Start fetches the two components; Update then moves the element by one frame's step towards
// pathpoints[index], and on arrival picks the next index and passes the new leg to FacingOf for
// the action to play.
float Length(engine::Vector3 v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

} // namespace

int PathMoveAnim::FacingOf(engine::Vector3 d) {
    float length = Length(d);
    if (length > 0) d = {d.x / length, d.y / length, d.z / length};
    // Sideways movement wins over vertical: (1, 5) faces right, 2. A zero vector passes every test
    // and gives 0.
    if (d.x > 0) return 2;
    if (d.x < 0) return 1;
    if (d.y > 0) return 3;
    return 0;
}

void PathMoveAnim::Start() {
    rect = engine::Ref<engine::RectTransform>(GetScreenObject().GetRectTransform());
    ani = engine::Ref<UIRoleAnimation>(GetScreenObject().GetComponent<UIRoleAnimation>());
}

void PathMoveAnim::Update() {
    UIRoleAnimation* role = ani.Get();
    engine::RectTransform* moved = rect.Get();
    if (role == nullptr || moved == nullptr || pathpoints.size() < 2) return;
    // A template may hold an index past its points; aim at the nearest end instead of reading past them.
    const int last = static_cast<int>(pathpoints.size()) - 1;
    if (index < 0 || index > last) index = index < 0 ? 0 : last;
    const engine::Vector3 target = pathpoints[static_cast<size_t>(index)];
    const engine::Vector3 position = moved->AnchoredPosition3D();
    const engine::Vector3 offset{target.x - position.x, target.y - position.y, target.z - position.z};
    distance = Length(offset);
    const float step = FrameTime() * movespeed;
    // A step that would reach or overshoot lands exactly on the target. The test for zero keeps a
    // negative step from dividing by zero below.
    if (distance <= step || distance == 0) {
        moved->SetAnchoredPosition3D(target);
    } else {
        const float share = step / distance;
        moved->SetAnchoredPosition3D(
            {position.x + offset.x * share, position.y + offset.y * share, position.z + offset.z * share});
    }
    // distance was measured before this frame's move. With distance 5 and step 8 the element lands
    // now, but turns in the next frame, when distance is 0.
    if (!(distance < 0.1f)) return;
    const engine::Vector3 from = target;
    if (forward) {
        ++index;
        if (index >= last) forward = false;
    } else {
        --index;
        if (index <= 0) forward = true;
    }
    const engine::Vector3 to = pathpoints[static_cast<size_t>(index)];
    role->SetAct(FacingOf({to.x - from.x, to.y - from.y, to.z - from.z}));
}

} // namespace skiff::host
