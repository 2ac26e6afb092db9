#pragma once
// UiSystem: the UI step of one app's frame. In the UI layout phase it runs the canvas scalers, lays the
// root canvases over the screen, rebuilds the meshes of dirty graphics (mesh modifiers run there) and
// numbers every graphic's drawing order. It also keeps the app's enabled canvases, scalers, graphics,
// raycasters and cameras, which register themselves as they are enabled and disabled.

#include "engine/base/Math.h"
#include "engine/object/Object.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace skiff::engine {

class App;
class Camera;
class Canvas;
class CanvasScaler;
class Graphic;
class GraphicRaycaster;
class ScreenObject;
class VertexHelper;

class UiSystem {
public:
    // Made on first use by App::Extension; use Of.
    explicit UiSystem(App& app);
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    // The app's UI system, made (and hooked into the frame) on first use.
    static UiSystem& Of(App& app);

    // The device's screen in pixels.
    Vector2 ScreenSize() const;

    // The whole UI layout step, as the frame runs it.
    void Layout();
    // Rebuilds the graphics marked dirty. A rebuild that marks more graphics dirty gets them rebuilt in
    // the same call, up to a few rounds; the rest wait for the next pass.
    void RebuildDirtyGraphics();

    // The canvases that draw a batch of their own (roots, and nested canvases that override the sorting
    // order), back to front: by sorting order, then in hierarchy order. Kept until the tree or a canvas's
    // sorting changes; the list is valid until then.
    const std::vector<Canvas*>& SortingCanvases() const;
    // The graphics a sorting canvas draws, back to front: its tree in hierarchy order, parents before
    // children, leaving out inactive objects, disabled graphics and the trees of nested canvases that
    // sort on their own. Kept, and valid, like SortingCanvases.
    static const std::vector<Graphic*>& DrawOrder(const Canvas& sortingCanvas);
    // Whether `a` comes after `b` in a walk of the scene that visits parents before their children and
    // siblings in order (what draws later within one sorting order).
    static bool ComesAfter(const ScreenObject& a, const ScreenObject& b);

    std::vector<Camera*> Cameras() const { return mCameras; }
    std::vector<GraphicRaycaster*> Raycasters() const { return mRaycasters; }
    std::vector<Canvas*> Canvases() const { return mCanvases; }

    // ---- Called by the components as they are enabled and disabled ----
    void Add(Canvas& canvas);
    void Remove(Canvas& canvas);
    void Add(CanvasScaler& scaler) { AddTo(mScalers, scaler); }
    void Remove(CanvasScaler& scaler) { RemoveFrom(mScalers, scaler); }
    void Add(Graphic& graphic);
    void Remove(Graphic& graphic);
    void Add(GraphicRaycaster& raycaster) { AddTo(mRaycasters, raycaster); }
    void Remove(GraphicRaycaster& raycaster) { RemoveFrom(mRaycasters, raycaster); }
    void Add(Camera& camera) { AddTo(mCameras, camera); }
    void Remove(Camera& camera) { RemoveFrom(mCameras, camera); }
    // Puts a dirty graphic into the next rebuild (once, however often it is marked).
    void QueueRebuild(Graphic& graphic);

    // A vertex helper for one rebuild, handed back when the lease goes; reused so that rebuilding a
    // text keeps its buffers' capacity instead of allocating them again. Rebuilds may nest (a modifier
    // that rebuilds another graphic): each level gets its own helper.
    class HelperLease {
    public:
        explicit HelperLease(UiSystem& ui);
        ~HelperLease();
        HelperLease(const HelperLease&) = delete;
        HelperLease& operator=(const HelperLease&) = delete;
        VertexHelper& Helper() { return *mHelper; }

    private:
        UiSystem& mUi;
        VertexHelper* mHelper;
    };

private:
    template <typename T>
    static void AddTo(std::vector<T*>& list, T& item) {
        for (T* present : list)
            if (present == &item) return;
        list.push_back(&item);
    }
    template <typename T>
    static void RemoveFrom(std::vector<T*>& list, T& item) {
        std::erase(list, &item);
    }
    // Handles to a list's members, so a walk survives callbacks that change the list or destroy members.
    template <typename T>
    static std::vector<Ref<T>> Handles(const std::vector<T*>& list) {
        return std::vector<Ref<T>>(list.begin(), list.end());
    }
    void AssignDepths();
    // Drops the kept drawing order when the tree changed since it was worked out.
    void RefreshOrderCache() const;
    std::vector<Graphic*> WalkDrawOrder(const Canvas& sortingCanvas) const;
    // The world's structure revision nothing has been worked out for yet.
    static constexpr uint64_t NO_REVISION = ~uint64_t{0};

    App& mApp;
    int mHookToken;
    std::vector<Canvas*> mCanvases;
    std::vector<CanvasScaler*> mScalers;
    std::vector<Graphic*> mGraphics;
    std::vector<GraphicRaycaster*> mRaycasters;
    std::vector<Camera*> mCameras;
    std::vector<Ref<Graphic>> mRebuildQueue;
    // The enabled graphics and canvases by the object they sit on, so the drawing-order walk asks an
    // object for its components only where there are any (the walk runs every frame over every object).
    std::unordered_map<const ScreenObject*, std::vector<Graphic*>> mGraphicsByObject;
    std::unordered_map<const ScreenObject*, int> mCanvasesByObject;
    std::vector<std::unique_ptr<VertexHelper>> mHelpers;
    size_t mHelpersInUse = 0;

    // The drawing order as of the world's structure revision `revision` (an idle frame reuses it rather
    // than walking every object), the rectangle revision the graphics were last compared at, and the
    // structure revision the depths were assigned at.
    struct OrderCache {
        uint64_t revision = NO_REVISION;
        bool sortingCanvasesKnown = false;
        std::vector<Canvas*> sortingCanvases;
        std::unordered_map<const Canvas*, std::vector<Graphic*>> drawOrders;
    };
    mutable OrderCache mOrderCache;
    uint64_t mComparedRectRevision = NO_REVISION;
    uint64_t mDepthsRevision = NO_REVISION;
};

} // namespace skiff::engine
