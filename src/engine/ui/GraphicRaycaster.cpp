// Hit tests of a canvas's graphics against a screen point, ordered topmost first.
#include "engine/ui/GraphicRaycaster.h"

#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransformUtility.h"
#include "engine/ui/UiSystem.h"

#include <algorithm>

namespace skiff::engine {

namespace {

// Walks the object tree below a canvas, gathers the graphics a screen point hits, and sorts them
// so the topmost comes first. The single raycast and the world-wide one share both steps:
// collecting appends to a list the caller owns, and sorting turns that list into plain graphic
// pointers. A graphic must pass its rectangle, its facing if asked, its own hit test and then its
// masks. Raycasters join the UI system's list when enabled and leave it when disabled; the
// world-wide raycast runs over that list.
bool HasEnabledCanvas(const ScreenObject& object) {
    for (Canvas* canvas : object.GetComponents<Canvas>())
        if (canvas->Enabled()) return true;
    return false;
}

// Whether the point falls inside every mask that clips the graphic: what a mask hides cannot be touched
// (the items a scroll view has moved out of its viewport, say).
bool InsideItsMasks(const Graphic& graphic, Vector2 screenPoint, const Camera* camera) {
    if (auto clip = RectMask2D::ClipFor(graphic, camera); clip && !clip->Contains(screenPoint)) return false;
    // Starts at the graphic's own object and climbs to the root, past the canvas, so a mask on a
    // distant ancestor still counts.
    for (const ScreenObject* object = &graphic.GetScreenObject(); object != nullptr; object = object->Parent()) {
        for (Mask* mask : object->GetComponents<Mask>()) {
            Graphic* shape = mask->MaskingGraphic();
            // A graphic that is itself the mask's shape is not tested again; CollectHits has
            // already checked its rectangle.
            if (shape == nullptr || shape == &graphic) continue;
            RectTransform* rect = shape->RectTransformOf();
            if (rect != nullptr && !RectTransformUtility::RectangleContainsScreenPoint(*rect, screenPoint, camera))
                return false;
        }
    }
    return true;
}

// A disabled raycaster does not count, so the outer canvas still answers for a nested canvas whose
// raycaster is switched off.
bool HasOwnRaycaster(const ScreenObject& object) {
    for (GraphicRaycaster* raycaster : object.GetComponents<GraphicRaycaster>())
        if (raycaster->Enabled()) return true;
    return false;
}

} // namespace

Canvas* GraphicRaycaster::GetCanvas() const { return GetComponent<Canvas>(); }

Camera* GraphicRaycaster::EventCamera() const {
    Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->ViewingCamera() : nullptr;
}

void GraphicRaycaster::CollectHits(Vector2 screenPoint, std::vector<Hit>& hits) const {
    Canvas* canvas = GetCanvas();
    if (!IsActiveAndEnabled() || canvas == nullptr || !canvas->IsActiveAndEnabled()) return;
    Camera* camera = EventCamera();
    const Vector3 viewForward =
        camera != nullptr ? camera->GetTransform().Rotation().Rotate({0, 0, 1}) : Vector3{0, 0, 1};
    const ScreenObject& top = canvas->GetScreenObject();

    // The lambda takes itself as a parameter so that it can recurse. The comparison with `top`
    // below keeps the walk from stopping at its own canvas, whose object carries a raycaster as
    // well.
    auto visit = [&](auto& self, const ScreenObject& object) -> void {
        if (!object.ActiveInHierarchy()) return;
        // A nested canvas with a raycaster of its own answers for its graphics.
        if (&object != &top && HasEnabledCanvas(object) && HasOwnRaycaster(object)) return;
        for (Graphic* graphic : object.GetComponents<Graphic>()) {
            if (!graphic->IsActiveAndEnabled() || !graphic->RaycastTarget()) continue;
            RectTransform* rect = graphic->RectTransformOf();
            if (rect == nullptr || !RectTransformUtility::RectangleContainsScreenPoint(*rect, screenPoint, camera))
                continue;
            if (mIgnoreReversedGraphics) {
                const Vector3 forward = rect->Rotation().Rotate({0, 0, 1});
                // The dot product is 1 for a graphic facing along the view and -1 for one turned
                // 180 degrees about y; edge-on gives 0 and is skipped too.
                if (forward.x * viewForward.x + forward.y * viewForward.y + forward.z * viewForward.z <= 0) continue;
            }
            // Graphic::Raycast relies on the rectangle having been checked, so this must stay
            // below that test.
            if (!graphic->Raycast(screenPoint, camera) || !InsideItsMasks(*graphic, screenPoint, camera)) continue;
            Canvas* own = graphic->GetCanvas();
            hits.push_back({graphic, own != nullptr ? own->SortingOrder() : canvas->SortingOrder()});
        }
        for (const auto& child : object.Children()) self(self, *child);
    };
    visit(visit, top);
}

std::vector<Graphic*> GraphicRaycaster::SortHits(std::vector<Hit>& hits) {
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return UiSystem::ComesAfter(a.graphic->GetScreenObject(), b.graphic->GetScreenObject());
    });
    std::vector<Graphic*> graphics;
    graphics.reserve(hits.size());
    for (const Hit& hit : hits) graphics.push_back(hit.graphic);
    return graphics;
}

std::vector<Graphic*> GraphicRaycaster::Raycast(Vector2 screenPoint) const {
    std::vector<Hit> hits;
    CollectHits(screenPoint, hits);
    return SortHits(hits);
}

void GraphicRaycaster::OnEnable() {
    UiSystem::Of(GetApp()).Add(*this);
    // Something can now be pointed at: the app's input starts reaching the UI.
    EventSystem::Of(GetApp());
}

void GraphicRaycaster::OnDisable() { UiSystem::Of(GetApp()).Remove(*this); }

std::vector<Graphic*> GraphicRaycaster::RaycastAll(World& world, Vector2 screenPoint) {
    // One list for all raycasters, sorted once: hits at orders 0 and 10 from one raycaster and 5
    // from another come out as 10, 5, 0.
    std::vector<Hit> hits;
    for (GraphicRaycaster* raycaster : UiSystem::Of(world.GetApp()).Raycasters())
        raycaster->CollectHits(screenPoint, hits);
    return SortHits(hits);
}

} // namespace skiff::engine
