// The UI layout step: scalers, root canvas layout, mesh rebuilds and drawing order.
#include "engine/ui/UiSystem.h"
#include "engine/ui/VertexHelper.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"

#include <algorithm>
#include <exception>

namespace skiff::engine {

namespace {

// Rounds of rebuilds within one call: a modifier that keeps dirtying others cannot hold the frame.
constexpr int MAX_REBUILD_ROUNDS = 4;

} // namespace

// Runs the UI step from a hook on the frame's UiLayout phase: sizes first, then meshes, then
// depths. Components add and remove themselves in the lists that step walks, and the drawing order
// is worked out on demand and kept until the world's structure revision moves. The hook captures
// this, so its token is kept for the destructor to unhook it.
UiSystem::UiSystem(App& app) : mApp(app) {
    mHookToken = app.AddPhaseHook(FramePhase::UiLayout, [this] { Layout(); });
}

UiSystem::~UiSystem() { mApp.RemovePhaseHook(mHookToken); }

UiSystem& UiSystem::Of(App& app) { return app.Extension<UiSystem>(); }

Vector2 UiSystem::ScreenSize() const {
    const Device& device = mApp.GetDevice();
    return {static_cast<float>(device.ScreenWidth()), static_cast<float>(device.ScreenHeight())};
}

// ---- The layout step ----

void UiSystem::Layout() {
    for (const Ref<CanvasScaler>& scaler : Handles(mScalers))
        if (CanvasScaler* alive = scaler.Get()) alive->Handle();
    for (const Ref<Canvas>& canvas : Handles(mCanvases))
        if (Canvas* alive = canvas.Get()) alive->UpdateScreenLayout();
    // A graphic compares the rectangle it was built for, but only when some rectangle's size may have
    // changed since the last comparison. Marking a graphic dirty only queues it, so the list holds still.
    const World& world = mApp.GetWorld();
    if (world.RectRevision() != mComparedRectRevision) {
        mComparedRectRevision = world.RectRevision();
        for (Graphic* graphic : mGraphics)
            if (!graphic->mVerticesDirty && graphic->GetPixelAdjustedRect() != graphic->mBuiltRect)
                graphic->SetVerticesDirty();
    }
    // Rebuilding comes after the comparison above so that resized graphics get their new mesh in
    // the same frame. Depths come last, so a tree change made during a rebuild is already counted.
    RebuildDirtyGraphics();
    AssignDepths();
}

void UiSystem::QueueRebuild(Graphic& graphic) {
    if (graphic.mQueued) return;
    graphic.mQueued = true;
    mRebuildQueue.emplace_back(&graphic);
}

void UiSystem::RebuildDirtyGraphics() {
    for (int round = 0; round < MAX_REBUILD_ROUNDS && !mRebuildQueue.empty(); ++round) {
        // The queue is taken over whole, so graphics marked during this round collect in a fresh
        // one for the next round. If A's rebuild dirties B, and B is still ahead in this round,
        // its mQueued flag keeps it from being queued twice; if B is already done, it is rebuilt
        // in round two.
        std::vector<Ref<Graphic>> queue = std::move(mRebuildQueue);
        mRebuildQueue.clear();
        for (const Ref<Graphic>& handle : queue) {
            Graphic* graphic = handle.Get();
            if (graphic == nullptr) continue;
            // Cleared before Rebuild, or a graphic dirtied again during its own rebuild could not
            // get back into the queue.
            graphic->mQueued = false;
            if (!graphic->IsDirty() || !graphic->IsActiveAndEnabled()) continue;
            // A failing rebuild is logged and the loop goes on, so one graphic cannot keep the
            // others from being rebuilt.
            try {
                graphic->Rebuild();
            } catch (const std::exception& error) {
                Log::Error("mesh rebuild of '" + graphic->GetScreenObject().Path() + "' failed: " + error.what());
            }
        }
    }
}

void UiSystem::AssignDepths() {
    // Depths follow from the drawing order alone, so they stand until the tree changes.
    const uint64_t revision = mApp.GetWorld().StructureRevision();
    if (revision == mDepthsRevision) return;
    mDepthsRevision = revision;
    // Graphics that no sorting canvas draws, such as those outside a canvas, keep -1.
    for (Graphic* graphic : mGraphics) graphic->mDepth = -1;
    for (Canvas* canvas : SortingCanvases()) {
        const std::vector<Graphic*>& order = DrawOrder(*canvas);
        // Numbering restarts at 0 for each sorting canvas, so depths compare only within one
        // canvas.
        for (size_t i = 0; i < order.size(); ++i) order[i]->mDepth = static_cast<int>(i);
    }
}

// Clearing the maps here ends the life of lists handed out by SortingCanvases and DrawOrder, so
// callers must not hold them across a structure change.
void UiSystem::RefreshOrderCache() const {
    const uint64_t revision = mApp.GetWorld().StructureRevision();
    if (revision == mOrderCache.revision) return;
    mOrderCache.revision = revision;
    mOrderCache.sortingCanvasesKnown = false;
    mOrderCache.sortingCanvases.clear();
    mOrderCache.drawOrders.clear();
}

// ---- Drawing order ----

bool UiSystem::ComesAfter(const ScreenObject& a, const ScreenObject& b) {
    std::vector<const ScreenObject*> chainA, chainB;
    for (const ScreenObject* node = &a; node != nullptr; node = node->Parent()) chainA.push_back(node);
    for (const ScreenObject* node = &b; node != nullptr; node = node->Parent()) chainB.push_back(node);
    // The chains run from object to root, so they are read backwards to skip the shared ancestors.
    // For Root/P/X and Root/P/Y/Z the walk stops at X and Y, and their sibling indices decide.
    auto itA = chainA.rbegin();
    auto itB = chainB.rbegin();
    while (itA != chainA.rend() && itB != chainB.rend() && *itA == *itB) {
        ++itA;
        ++itB;
    }
    if (itA == chainA.rend()) return false; // a is b or one of b's ancestors
    if (itB == chainB.rend()) return true;  // a lies below b
    return (*itA)->SiblingIndex() > (*itB)->SiblingIndex();
}

const std::vector<Canvas*>& UiSystem::SortingCanvases() const {
    RefreshOrderCache();
    if (mOrderCache.sortingCanvasesKnown) return mOrderCache.sortingCanvases;
    std::vector<Canvas*>& canvases = mOrderCache.sortingCanvases;
    for (Canvas* canvas : mCanvases)
        if (canvas->IsActiveAndEnabled() && canvas->SortingCanvas() == canvas) canvases.push_back(canvas);
    // Two canvases on the same object compare equal, since ComesAfter is false both ways; the
    // stable sort then leaves them in the order they were registered.
    std::stable_sort(canvases.begin(), canvases.end(), [](const Canvas* a, const Canvas* b) {
        if (a->SortingOrder() != b->SortingOrder()) return a->SortingOrder() < b->SortingOrder();
        return ComesAfter(b->GetScreenObject(), a->GetScreenObject());
    });
    mOrderCache.sortingCanvasesKnown = true;
    return canvases;
}

UiSystem::HelperLease::HelperLease(UiSystem& ui) : mUi(ui) {
    // The helpers are used as a stack: mHelpersInUse is both the nesting level and the index of
    // the next free one. The vector holds pointers, so growing it does not move a helper that is
    // already lent out. Leases must end in reverse order of their start, because the destructor
    // only lowers the count.
    if (ui.mHelpersInUse == ui.mHelpers.size()) ui.mHelpers.push_back(std::make_unique<VertexHelper>());
    mHelper = ui.mHelpers[ui.mHelpersInUse++].get();
    mHelper->Clear();
}

UiSystem::HelperLease::~HelperLease() { --mUi.mHelpersInUse; }

void UiSystem::Add(Canvas& canvas) {
    // Enabling or disabling a canvas changes what is drawn without moving any object, so the
    // revision is raised by hand to drop the kept orders and depths.
    mApp.GetWorld().NoteStructureChange();
    size_t before = mCanvases.size();
    AddTo(mCanvases, canvas);
    // Counted only when the list really grew: adding the same canvas twice counts once, which
    // keeps the count in step with Remove.
    if (mCanvases.size() != before) ++mCanvasesByObject[&canvas.GetScreenObject()];
}

void UiSystem::Remove(Canvas& canvas) {
    mApp.GetWorld().NoteStructureChange();
    size_t before = mCanvases.size();
    RemoveFrom(mCanvases, canvas);
    if (mCanvases.size() == before) return;
    auto found = mCanvasesByObject.find(&canvas.GetScreenObject());
    if (found != mCanvasesByObject.end() && --found->second <= 0) mCanvasesByObject.erase(found);
}

void UiSystem::Add(Graphic& graphic) {
    mApp.GetWorld().NoteStructureChange();
    size_t before = mGraphics.size();
    AddTo(mGraphics, graphic);
    if (mGraphics.size() != before) mGraphicsByObject[&graphic.GetScreenObject()].push_back(&graphic);
}

void UiSystem::Remove(Graphic& graphic) {
    mApp.GetWorld().NoteStructureChange();
    RemoveFrom(mGraphics, graphic);
    auto found = mGraphicsByObject.find(&graphic.GetScreenObject());
    if (found == mGraphicsByObject.end()) return;
    std::erase(found->second, &graphic);
    if (found->second.empty()) mGraphicsByObject.erase(found);
}

const std::vector<Graphic*>& UiSystem::DrawOrder(const Canvas& sortingCanvas) {
    const UiSystem& ui = Of(sortingCanvas.GetApp());
    ui.RefreshOrderCache();
    auto found = ui.mOrderCache.drawOrders.find(&sortingCanvas);
    // Inserting into an unordered_map leaves references to its other elements valid, so a list
    // returned for one canvas survives the walk for another.
    if (found == ui.mOrderCache.drawOrders.end())
        found = ui.mOrderCache.drawOrders.emplace(&sortingCanvas, ui.WalkDrawOrder(sortingCanvas)).first;
    return found->second;
}

std::vector<Graphic*> UiSystem::WalkDrawOrder(const Canvas& sortingCanvas) const {
    std::vector<Graphic*> order;
    const ScreenObject& top = sortingCanvas.GetScreenObject();
    const UiSystem& ui = *this;
    auto visit = [&](auto& self, const ScreenObject& object) -> void {
        if (!object.ActiveInHierarchy()) return;
        // The top object is exempt, or a nested canvas that overrides sorting would stop the walk
        // of its own tree at the first step. A nested canvas without the override does not stop
        // it, and its graphics join this order.
        if (&object != &top && ui.mCanvasesByObject.contains(&object)) {
            for (Canvas* canvas : object.GetComponents<Canvas>())
                if (canvas->Enabled() && canvas->OverrideSorting()) return;
        }
        if (auto found = ui.mGraphicsByObject.find(&object); found != ui.mGraphicsByObject.end()) {
            if (found->second.size() == 1) {
                if (found->second.front()->IsActiveAndEnabled()) order.push_back(found->second.front());
            } else {
                // Several graphics on one object draw in component order.
                for (Graphic* graphic : object.GetComponents<Graphic>())
                    if (graphic->IsActiveAndEnabled()) order.push_back(graphic);
            }
        }
        for (const auto& child : object.Children()) self(self, *child);
    };
    visit(visit, top);
    return order;
}

} // namespace skiff::engine
