// The live scene: component lifecycle, deferred destruction, finding, and scene loads.
#include "engine/object/World.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/Template.h"
#include "engine/object/Transform.h"

#include <algorithm>

namespace skiff::engine {

// Owns the tree of screen objects and takes their components from wake-up to destruction. Attach
// makes a tree live, gives its components slots in the two per-frame passes, then wakes and
// enables those on active objects, which queues them for RunStarts. A slot is skipped by the
// passes until its component has started and is enabled. Destroy only queues;
// RunEndOfFrameDestruction runs the destroy steps, frees the memory, closes gaps in the passes and
// then performs a requested scene load. Callbacks can re-enter most of this, so flags are set
// before a callback runs and checked again after it.
World::World(App& app, FrameServices& services) : mApp(app), mServices(services) {
    RegisterObjectComponents(mRegistry);
}

World::~World() {
    // Run the disable and destroy steps of everything still alive, so components release what they hold
    // while the app's services are still there.
    for (size_t i = 0; i < mRoots.size(); ++i)
        if (!mRoots[i]->mDestroyed) DisableAndDestroyTree(*mRoots[i]);
    // Memory goes only after every root has had its destroy steps, so a callback in one tree can
    // still reach objects in another.
    mRoots.clear();
    mGraveyard.clear();
    mComponentGraveyard.clear();
}

// ---- Creating objects ----

ScreenObject& World::CreateObject(std::string name, ScreenObject* parent, TransformKind kind) {
    return Attach(CreateDetached(std::move(name), kind), parent);
}

std::unique_ptr<ScreenObject> World::CreateDetached(std::string name, TransformKind kind) {
    return std::make_unique<ScreenObject>(*this, std::move(name), kind);
}

ScreenObject& World::Attach(std::unique_ptr<ScreenObject> tree, ScreenObject* parent) {
    // The reference is taken before the pointer is moved away; the object itself stays at the same
    // address.
    ScreenObject& attached = *tree;
    attached.mParent = parent;
    ++mStructureRevision;
    ++mRectRevision;
    if (parent != nullptr) {
        parent->mChildren.push_back(std::move(tree));
    } else {
        mRoots.push_back(std::move(tree));
    }
    // Under a parent that is not live the tree stays dormant. It wakes when the outermost tree is
    // attached, because MarkLive visits the whole tree.
    if (parent == nullptr || parent->mLive) {
        MarkLive(attached);
        RefreshActiveState(attached, parent == nullptr || parent->mActiveInHierarchy);
    }
    return attached;
}

void World::MarkLive(ScreenObject& tree) {
    ++mStructureRevision;
    // Register every component first, so that a wake-up step can find its siblings in the update order.
    tree.VisitTree([this](ScreenObject& object) {
        object.mLive = true;
        // The transform is left out here and in RefreshActiveState, so it takes no pass slot and
        // gets no wake-up or enable callback from them.
        for (size_t i = 0; i < object.mComponents.size(); ++i)
            if (object.mComponents[i].get() != object.mTransform) RegisterComponent(*object.mComponents[i]);
    });
}

// Each component remembers its index in both arrays, so SyncSlot and DropFromPass reach the slot
// without a search. Whatever moves a slot must update that index, as CompactUpdateList does.
void World::RegisterComponent(Component& component) {
    component.mPassSlots[0] = mPasses[0].size();
    mPasses[0].push_back({&component, component.UpdateEntry()});
    component.mPassSlots[1] = mPasses[1].size();
    mPasses[1].push_back({&component, component.LateUpdateEntry()});
}

// Must run after each change to the started, enabled or destroyed state, because the passes look
// only at the slot. A dropped component holds index SIZE_MAX, which fails the bounds check and is
// ignored.
void World::SyncSlot(Component& component) {
    bool ready = component.mStarted && component.mEnabledCalled && !component.mDestroyed;
    for (int pass = 0; pass < 2; ++pass)
        if (component.mPassSlots[pass] < mPasses[pass].size()) mPasses[pass][component.mPassSlots[pass]].ready = ready;
}

void World::DropFromPass(Component& component, Pass pass) {
    int index = static_cast<int>(pass);
    size_t& slot = component.mPassSlots[index];
    if (slot >= mPasses[index].size() || mPasses[index][slot].component != &component) return;
    // The slot is emptied, not erased: erasing would shift the indices other components hold and
    // upset a pass that is under way. The defaults also set ready back to false, which is what
    // makes RunPass step over it.
    mPasses[index][slot] = {nullptr};
    slot = SIZE_MAX;
    mHasNullSlots = true;
}

// Brings a component as far along as its state allows. The flags make repeated calls harmless:
// Awake runs once, OnEnable once per activation, and the start is queued only while none is
// waiting or done.
void World::WakeAndEnable(Component& component) {
    if (component.mDestroyed) return;
    if (!component.mAwoken) {
        component.mAwoken = true;
        component.Awake();
    }
    // Awake may have destroyed or disabled the component or deactivated its object, so the state
    // is read again. A component that is itself disabled still wakes, but stops here.
    if (component.mDestroyed || !component.mEnabled || !component.mObject->mActiveInHierarchy) return;
    if (!component.mEnabledCalled) {
        component.mEnabledCalled = true;
        ++mStructureRevision;
        SyncSlot(component);
        component.OnEnable();
    }
    if (!component.mStarted && !component.mWaitingForStart && !component.mDestroyed) {
        component.mWaitingForStart = true;
        mStartQueue.emplace_back(&component);
    }
}

// Recomputes the active state from the top down: an object is active when its own flag and its
// parent's state both are. Objects that are not live only get the flag, without callbacks.
void World::RefreshActiveState(ScreenObject& object, bool parentActive) {
    bool active = parentActive && object.mActiveSelf;
    bool changed = active != object.mActiveInHierarchy;
    object.mActiveInHierarchy = active;
    if (changed) ++mStructureRevision;
    if (object.mLive) {
        // Index loops: a callback may add components or children while we walk.
        for (size_t i = 0; i < object.mComponents.size(); ++i) {
            Component& component = *object.mComponents[i];
            if (&component == object.mTransform) continue;
            if (active) {
                // Runs even when the active state did not change, so components that have not
                // woken yet are picked up; for the others WakeAndEnable does nothing new.
                WakeAndEnable(component);
            } else if (changed && component.mEnabledCalled) {
                component.mEnabledCalled = false;
                SyncSlot(component);
                component.OnDisable();
            }
        }
    }
    for (size_t i = 0; i < object.mChildren.size(); ++i)
        if (!object.mChildren[i]->mDestroyed) RefreshActiveState(*object.mChildren[i], active);
}

// ---- Destroying ----

void World::Destroy(ScreenObject& object) {
    if (object.mDestroyed || object.mPendingDestroy) return;
    object.mPendingDestroy = true;
    // The queue holds Refs, so an object destroyed at once before the frame ends simply reads as
    // empty later.
    mPendingObjects.emplace_back(&object);
}

void World::Destroy(Component& component) {
    // The cast also catches classes derived from Transform. An object must keep its transform,
    // which DisableAndDestroyTree uses without a null check.
    if (dynamic_cast<Transform*>(&component) != nullptr) {
        Log::Error("cannot destroy the transform of '" + component.GetScreenObject().Name() +
                   "'; destroy the object instead");
        return;
    }
    if (component.mDestroyed || component.mPendingDestroy) return;
    component.mPendingDestroy = true;
    mPendingComponents.emplace_back(&component);
}

void World::DestroyImmediate(ScreenObject& object) {
    if (object.mDestroyed) return;
    DisableAndDestroyTree(object);
    // Unlink finds nothing for the root of a detached tree; the holder of its unique_ptr then
    // still owns the memory.
    if (auto owned = Unlink(object)) mGraveyard.push_back(std::move(owned));
    ++mStructureRevision;
}

void World::DestroyImmediate(Component& component) {
    if (dynamic_cast<Transform*>(&component) != nullptr) {
        Log::Error("cannot destroy the transform of '" + component.GetScreenObject().Name() +
                   "'; destroy the object instead");
        return;
    }
    if (component.mDestroyed) return;
    DisableAndDestroyComponent(component);
    // The search comes after the callbacks, since they may have added or removed components and
    // shifted the positions.
    auto& components = component.mObject->mComponents;
    for (size_t i = 0; i < components.size(); ++i) {
        if (components[i].get() == &component) {
            mComponentGraveyard.push_back(std::move(components[i]));
            components.erase(components.begin() + static_cast<std::ptrdiff_t>(i));
            ++mStructureRevision;
            break;
        }
    }
}

void World::DisableAndDestroyTree(ScreenObject& object) {
    // Set before any callback, so a callback that destroys the same object again returns early.
    // Components go first, then children, and the transform last, which leaves it usable during
    // the destroy steps.
    object.mDestroyed = true;
    ++mStructureRevision;
    ++mRectRevision;
    object.mPendingDestroy = false;
    for (size_t i = 0; i < object.mComponents.size(); ++i)
        if (object.mComponents[i].get() != object.mTransform) DisableAndDestroyComponent(*object.mComponents[i]);
    for (size_t i = 0; i < object.mChildren.size(); ++i)
        if (!object.mChildren[i]->mDestroyed) DisableAndDestroyTree(*object.mChildren[i]);
    object.mTransform->mDestroyed = true;
    object.mTransform->ReleaseLifeToken();
    object.ReleaseLifeToken();
}

void World::DisableAndDestroyComponent(Component& component) {
    if (component.mDestroyed) return;
    component.mDestroyed = true;
    component.mPendingDestroy = false;
    ++mStructureRevision;
    // Callbacks are paired: OnDisable runs only if OnEnable did, and OnDestroy only if Awake did.
    // A component whose object was never active gets neither.
    if (component.mEnabledCalled) {
        component.mEnabledCalled = false;
        SyncSlot(component);
        component.OnDisable();
    }
    if (component.mAwoken) component.OnDestroy();
    // Done after the callbacks, so routines and delayed calls begun inside OnDisable or OnDestroy
    // are stopped as well.
    mServices.StopAllRoutines(component);
    mServices.CancelInvokes(component);
    DropFromPass(component, Pass::Update);
    DropFromPass(component, Pass::LateUpdate);
    component.ReleaseLifeToken();
}

std::unique_ptr<ScreenObject> World::Unlink(ScreenObject& object) {
    auto& siblings = object.mParent != nullptr ? object.mParent->mChildren : mRoots;
    for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() == &object) {
            auto owned = std::move(siblings[i]);
            siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(i));
            return owned;
        }
    }
    return nullptr;
}

void World::KeepAcrossSceneChange(ScreenObject& object) {
    // Scene loads look at the flag on roots only. The move keeps the local values, so the world
    // position may change.
    if (object.mParent != nullptr) Reparent(object, nullptr);
    object.mKeepAcrossSceneChange = true;
}

void World::Reparent(ScreenObject& object, ScreenObject* newParent) {
    if (object.mDestroyed || object.mParent == newParent) return;
    // Walks up from the new parent; meeting the object on the way means the move would close a
    // loop and cut the branch off from the roots.
    for (ScreenObject* node = newParent; node != nullptr; node = node->mParent) {
        SKIFF_LOG_RETURN_IF(node == &object, Log::Error,
                            "cannot move '" + object.Name() + "' under its own descendant '" + newParent->Name() + "'");
    }
    auto owned = Unlink(object);
    if (!owned) return;
    object.mParent = newParent;
    ++mStructureRevision;
    ++mRectRevision;
    if (newParent != nullptr) {
        newParent->mChildren.push_back(std::move(owned));
    } else {
        mRoots.push_back(std::move(owned));
    }
    // A child taken out of a dormant tree has no pass slots yet and must get them before the
    // refresh below can wake it.
    if (newParent != nullptr && newParent->mLive && !object.mLive) MarkLive(object);
    RefreshActiveState(object, newParent == nullptr || newParent->mActiveInHierarchy);
}

// ---- Finding ----

ScreenObject* World::Find(std::string_view nameOrPath) const {
    std::string_view path = nameOrPath;
    // Only the slash in front is dropped, so "/Layer1" is then looked up as a plain name at any
    // depth, not just among the roots.
    if (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    if (slash != std::string_view::npos) {
        std::string_view rootName = path.substr(0, slash);
        for (const auto& root : mRoots) {
            if (root->mDestroyed || root->Name() != rootName) continue;
            // Several roots may share a name, so the search goes on when one lacks the path or its
            // match is inactive. For "UIRoot/Layer1" the part passed on is "Layer1".
            ScreenObject* found = root->FindChild(path.substr(slash + 1));
            if (found != nullptr && found->mActiveInHierarchy) return found;
        }
        return nullptr;
    }
    ScreenObject* found = nullptr;
    for (const auto& root : mRoots) {
        root->VisitTree([&](ScreenObject& object) {
            // The visit cannot be cut short, so the null check keeps the first match within a
            // root.
            if (found == nullptr && !object.mDestroyed && object.mActiveInHierarchy && object.Name() == path)
                found = &object;
        });
        if (found != nullptr) break;
    }
    return found;
}

ScreenObject* World::FindWithTag(std::string_view tag) const {
    auto all = FindObjectsWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::vector<ScreenObject*> World::FindObjectsWithTag(std::string_view tag) const {
    std::vector<ScreenObject*> found;
    for (const auto& root : mRoots)
        root->VisitTree([&](ScreenObject& object) {
            if (!object.mDestroyed && object.mActiveInHierarchy && object.mTag == tag) found.push_back(&object);
        });
    return found;
}

std::vector<ScreenObject*> World::Roots() const {
    std::vector<ScreenObject*> roots;
    for (const auto& root : mRoots)
        if (!root->mDestroyed) roots.push_back(root.get());
    return roots;
}

// ---- Scenes ----

void World::AddScene(std::shared_ptr<const Template> scene) { mScenes.push_back(std::move(scene)); }

// A later request in the same frame replaces this one. The index is checked only when the load
// runs.
void World::RequestSceneLoad(size_t index) { mRequestedScene = index; }

bool World::LoadSceneNow(size_t index) {
    SKIFF_LOG_RETURN_IF(index >= mScenes.size(), Log::Error,
                        "cannot load scene " + std::to_string(index) + ": only " + std::to_string(mScenes.size()) +
                            " scenes are registered",
                        false);
    // Built detached before anything is destroyed, so a scene that fails to build leaves the
    // current one untouched.
    auto built = BuildScene(*this, *mScenes[index]);
    SKIFF_LOG_RETURN_IF(!built.Ok(), Log::Error, built.ErrorText(), false);
    for (size_t i = 0; i < mRoots.size(); ++i) {
        ScreenObject& root = *mRoots[i];
        if (!root.mKeepAcrossSceneChange && !root.mDestroyed) DisableAndDestroyTree(root);
    }
    // A separate step, so the root list keeps its order and pointers while destroy callbacks run.
    // The moved-out entries are null and are erased next.
    for (auto& root : mRoots)
        if (root->mDestroyed) mGraveyard.push_back(std::move(root));
    std::erase(mRoots, nullptr);
    for (auto& root : built.Value()) Attach(std::move(root), nullptr);
    // Calls go through a copy, so a listener may add or remove listeners. One removed during the
    // calls is still called this time.
    auto listeners = mSceneLoadedListeners;
    for (auto& [token, listener] : listeners) listener(index);
    return true;
}

int World::AddSceneLoadedListener(std::function<void(size_t)> listener) {
    int token = mNextListenerToken++;
    mSceneLoadedListeners.emplace_back(token, std::move(listener));
    return token;
}

void World::RemoveSceneLoadedListener(int token) {
    std::erase_if(mSceneLoadedListeners, [token](const auto& entry) { return entry.first == token; });
}

// ---- Frame steps ----

void World::RunStarts() {
    // Index loop: a start step may add components, which start in this same pass.
    for (size_t i = 0; i < mStartQueue.size(); ++i) {
        Component* component = mStartQueue[i].Get();
        if (component == nullptr) continue;
        // Cleared before the active check: a component that is disabled now is dropped from the
        // queue, and WakeAndEnable can queue it again once it is enabled.
        component->mWaitingForStart = false;
        if (component->mStarted || !component->IsActiveAndEnabled()) continue;
        component->mStarted = true;
        SyncSlot(*component);
        component->Start();
    }
    mStartQueue.clear();
}

void World::RunUpdates() { RunPass(Pass::Update); }

void World::RunLateUpdates() { RunPass(Pass::LateUpdate); }

void World::RunPass(Pass pass) {
    // Components added during the pass wait for the next frame (they have not started yet). The slot is
    // read afresh each time: a call may add components and move the array.
    auto& slots = mPasses[static_cast<int>(pass)];
    const size_t count = slots.size();
    for (size_t i = 0; i < count; ++i) {
        const PassSlot& slot = slots[i];
        // Ready is read at the moment of the call, so a component disabled or destroyed earlier in
        // the same pass is skipped.
        if (slot.ready) slot.entry(*slot.component);
    }
}

void World::RunEndOfFrameDestruction() {
    // Destroy steps may destroy more; a bounded number of passes keeps a destroy loop from hanging the
    // frame (what is left goes at the end of the next frame).
    for (int pass = 0; pass < 16 && (!mPendingObjects.empty() || !mPendingComponents.empty()); ++pass) {
        // The lists are taken out first, so what callbacks destroy lands in fresh lists for the
        // next round instead of changing the one being walked.
        auto objects = std::move(mPendingObjects);
        auto components = std::move(mPendingComponents);
        mPendingObjects.clear();
        mPendingComponents.clear();
        for (auto& component : components)
            if (Component* alive = component.Get()) DestroyImmediate(*alive);
        for (auto& object : objects)
            if (ScreenObject* alive = object.Get()) DestroyImmediate(*alive);
    }
    mGraveyard.clear();
    mComponentGraveyard.clear();
    if (mHasNullSlots) CompactUpdateList();
    if (mRequestedScene) {
        size_t index = *mRequestedScene;
        // Reset before loading, so a request made by a wake-up step or a listener survives until
        // the end of the next frame.
        mRequestedScene.reset();
        LoadSceneNow(index);
        mGraveyard.clear();
        if (mHasNullSlots) CompactUpdateList();
    }
}

// Closes the gaps while keeping the order. With the middle of three slots empty, the third moves
// from index 2 to 1, its component is told so, and the array shrinks to 2. Must not run during a
// pass.
void World::CompactUpdateList() {
    for (int pass = 0; pass < 2; ++pass) {
        auto& slots = mPasses[pass];
        size_t write = 0;
        for (size_t read = 0; read < slots.size(); ++read) {
            if (Component* component = slots[read].component) {
                component->mPassSlots[pass] = write;
                slots[write++] = slots[read];
            }
        }
        slots.resize(write);
    }
    mHasNullSlots = false;
}

} // namespace skiff::engine
