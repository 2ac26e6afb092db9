#pragma once
// World: the live scene. It owns the root objects, runs the lifecycle of components (wake-up, enable,
// start, update, late update, disable, destroy), defers destruction to the end of the frame, finds objects
// by name, path and tag, and loads scenes. Routines, repeating calls and the frame time come from the frame
// services the world is made with; which component types templates can name is up to whoever makes it.

#include "engine/object/ComponentRegistry.h"
#include "engine/object/FrameServices.h"
#include "engine/object/ScreenObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class App;
class Template;

class World {
public:
    // `app` is only kept, for the layers above that reach their app through a component; `services`
    // must outlive the world (the destroy steps of its components still stop their routines).
    World(App& app, FrameServices& services);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    App& GetApp() const { return mApp; }
    FrameServices& Services() const { return mServices; }
    ComponentRegistry& Registry() { return mRegistry; }

    // ---- Creating objects ----
    // A live object at the scene root (or under `parent`).
    ScreenObject& CreateObject(std::string name, ScreenObject* parent = nullptr,
                               TransformKind kind = TransformKind::Plain);
    // An object outside the scene: its components do not wake up until the tree is attached.
    std::unique_ptr<ScreenObject> CreateDetached(std::string name, TransformKind kind = TransformKind::Plain);
    // Puts a detached tree into the scene under `parent` (nullptr: at the root) and runs the wake-up and
    // enable steps of its components, object by object, parents first.
    ScreenObject& Attach(std::unique_ptr<ScreenObject> tree, ScreenObject* parent);

    // ---- Destroying ----
    // Deferred to the end of the frame. The object stays usable until then.
    void Destroy(ScreenObject& object);
    void Destroy(Component& component);
    // Runs the disable and destroy steps at once; Refs read empty on return. The memory is freed at the
    // end of the frame, so a component may destroy its own object from inside its callbacks.
    void DestroyImmediate(ScreenObject& object);
    void DestroyImmediate(Component& component);
    // The object survives scene loads (it must be a root; a child is moved to the root first).
    void KeepAcrossSceneChange(ScreenObject& object);

    // ---- Finding ----
    // An active object by name, or by slash path from a root ("UIRoot/Layer1"); nullptr when absent.
    ScreenObject* Find(std::string_view nameOrPath) const;
    ScreenObject* FindWithTag(std::string_view tag) const;
    std::vector<ScreenObject*> FindObjectsWithTag(std::string_view tag) const;
    std::vector<ScreenObject*> Roots() const;

    // ---- Scenes ----
    // Scenes are templates of root objects, registered in build order; index 0 is the first scene.
    void AddScene(std::shared_ptr<const Template> scene);
    size_t SceneCount() const { return mScenes.size(); }
    // Loads the scene at the end of the current frame: every root not kept is destroyed, the scene is
    // built again and the scene-loaded callbacks run.
    void RequestSceneLoad(size_t index);
    // Loads now (used at launch, outside a frame). Returns false, logging, when the scene cannot be built.
    bool LoadSceneNow(size_t index);
    int AddSceneLoadedListener(std::function<void(size_t sceneIndex)> listener);
    void RemoveSceneLoadedListener(int token);

    // ---- Frame steps, called by the App in its fixed order ----
    void RunStarts();
    void RunUpdates();
    void RunLateUpdates();
    void RunEndOfFrameDestruction();

    // For the transform: moves a live object under another parent (nullptr: the root).
    void Reparent(ScreenObject& object, ScreenObject* newParent);

    // ---- Change counters, so caches of the tree can tell it is unchanged without walking it ----
    // Bumped by every change of what the tree holds and in which order: objects attached, moved,
    // reordered, activated, deactivated or destroyed; components added, enabled, disabled or destroyed.
    uint64_t StructureRevision() const { return mStructureRevision; }
    // For settings outside the object layer that change the same caches (a canvas's sorting order).
    void NoteStructureChange() { ++mStructureRevision; }
    // Bumped by every change that can alter the size of a rectangle: anchors, pivot, size delta, a parent
    // changed, a plain transform replaced by a rectangle. Positions alone do not bump it.
    uint64_t RectRevision() const { return mRectRevision; }
    void NoteRectChange() { ++mRectRevision; }

    enum class Pass { Update, LateUpdate };
    // Takes a component out of one per-frame pass for good (its type has nothing to do there).
    void DropFromPass(Component& component, Pass pass);

private:
    friend class ScreenObject;
    friend class Component;

    // Lifecycle plumbing.
    void RegisterComponent(Component& component);
    void WakeAndEnable(Component& component);
    void RefreshActiveState(ScreenObject& object, bool parentActive);
    void DisableAndDestroyTree(ScreenObject& object);
    void DisableAndDestroyComponent(Component& component);
    std::unique_ptr<ScreenObject> Unlink(ScreenObject& object);
    void MarkLive(ScreenObject& tree);
    void CompactUpdateList();
    // Mirrors a component's started and enabled state into its slot, so the passes read one dense array.
    void SyncSlot(Component& component);

    App& mApp;
    FrameServices& mServices;
    ComponentRegistry mRegistry;
    std::vector<std::unique_ptr<ScreenObject>> mRoots;
    // The update and late-update passes: components in creation order, each with its started-and-enabled
    // state mirrored beside it so a pass reads one dense array. Destroyed and dropped components leave an
    // empty slot until the end of the frame.
    struct PassSlot {
        Component* component;
        Component::PassEntry entry = nullptr;
        bool ready = false;
    };
    std::vector<PassSlot> mPasses[2];
    void RunPass(Pass pass);
    std::vector<Ref<Component>> mStartQueue;
    std::vector<Ref<ScreenObject>> mPendingObjects;
    std::vector<Ref<Component>> mPendingComponents;
    std::vector<std::unique_ptr<ScreenObject>> mGraveyard;
    std::vector<std::unique_ptr<Component>> mComponentGraveyard;
    bool mHasNullSlots = false;
    uint64_t mStructureRevision = 0;
    uint64_t mRectRevision = 0;

    std::vector<std::shared_ptr<const Template>> mScenes;
    std::optional<size_t> mRequestedScene;
    std::vector<std::pair<int, std::function<void(size_t)>>> mSceneLoadedListeners;
    int mNextListenerToken = 1;
};

} // namespace skiff::engine
