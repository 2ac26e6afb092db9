// Sorting orders of canvases and renderers.
#include "host/services/UIDepth.h"

#include "engine/ui/Canvas.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Renderer.h"

namespace skiff::host {

namespace {

// The nearest canvas strictly above the object.
engine::Canvas* ParentCanvas(const engine::ScreenObject& object) {
    // The search starts at the parent, so the object's own canvas is never the answer; a root
    // object has no parent and gives nullptr.
    return object.Parent() != nullptr ? object.Parent()->GetComponentInParent<engine::Canvas>() : nullptr;
}

// Renderers of the object and of its active descendants.
void CollectRenderers(engine::ScreenObject& object, std::vector<engine::Renderer*>& out, bool isRoot) {
    // An inactive child cuts off its whole subtree. The starting object is exempt from the test,
    // so its own renderers are collected even while it is inactive.
    if (!isRoot && !object.ActiveSelf()) return;
    for (engine::Renderer* renderer : object.GetComponents<engine::Renderer>()) out.push_back(renderer);
    for (size_t i = 0; i < object.ChildCount(); ++i) CollectRenderers(*object.Child(i), out, false);
}

} // namespace

void UIDepth::SetOrder(int value) {
    m_order = value;
    Refresh();
}

void UIDepth::OnEnable() {
    // The first enable comes before start, which refreshes; later enables re-apply the order.
    if (mStartedOnce) Refresh();
    mStartedOnce = true;
}

void UIDepth::Refresh() {
    engine::ScreenObject& object = GetScreenObject();
    if (isUI) {
        engine::Canvas* canvas = object.GetComponent<engine::Canvas>();
        // The canvas and the raycaster are created only when absent, so repeated refreshes reuse
        // them and change nothing but the order.
        if (canvas == nullptr) canvas = &object.AddComponent<engine::Canvas>();
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(m_order);
        if (object.GetComponent<engine::GraphicRaycaster>() == nullptr) object.AddComponent<engine::GraphicRaycaster>();
        return;
    }
    // The list is gathered anew on each refresh; a renderer added or activated later keeps its own
    // order until the next Refresh or SetOrder.
    std::vector<engine::Renderer*> renderers;
    CollectRenderers(object, renderers, true);
    for (engine::Renderer* renderer : renderers) renderer->SetSortingOrder(m_order);
}

void UISortingOrder::Start() {
    engine::ScreenObject& object = GetScreenObject();
    // An own canvas takes precedence, and the renderers are then left alone.
    if (engine::Canvas* own = object.GetComponent<engine::Canvas>()) {
        engine::Canvas* parent = ParentCanvas(object);
        if (parent == nullptr) return;
        own->SetOverrideSorting(true);
        // The parent's order is read as it stands now: with 10 on the parent and an orderInParent
        // of 1 the canvas gets 11, and a later change on the parent is not followed.
        own->SetSortingOrder(parent->SortingOrder() + orderInParent);
        return;
    }
    std::vector<engine::Renderer*> renderers;
    CollectRenderers(object, renderers, true);
    if (renderers.empty()) return;
    engine::Canvas* parent = ParentCanvas(object);
    if (parent == nullptr) return;
    for (engine::Renderer* renderer : renderers) renderer->SetSortingOrder(parent->SortingOrder() + orderInParent);
}

} // namespace skiff::host
