// The order of component callbacks across frames, activation, deferred and immediate destruction.
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::engine {
namespace {

// Set to the running fixture's journal in SetUp and to null in TearDown. It is a global because
// AddComponent creates the recorders without arguments, which leaves them no other way to reach
// the fixture.
std::vector<std::string>* gJournal = nullptr;

// Writes one "label:callback" entry for each lifecycle callback, so a test can compare the whole
// order as a list of strings.
class Recorder : public Component {
    SKIFF_COMPONENT(Recorder)
public:
    std::string label = "r";

protected:
    void Awake() override { Note("awake"); }
    void OnEnable() override { Note("enable"); }
    void Start() override { Note("start"); }
    void Update() override { Note("update"); }
    void LateUpdate() override { Note("late"); }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }

private:
    // The fixture tears the world down after the journal has gone; those last steps are not recorded.
    void Note(const char* what) {
        if (gJournal != nullptr) gJournal->push_back(label + ":" + what);
    }
};

// Destroys its own object in the middle of its update, then goes on using its members to show that
// the component outlives the call.
class SelfDestroyer : public Component {
    SKIFF_COMPONENT(SelfDestroyer)
protected:
    void Update() override {
        GetWorld().DestroyImmediate(GetScreenObject());
        // Still safe to touch members: the memory goes at the end of the frame (the sanitizers see a
        // use after free otherwise), and the component already reads as destroyed.
        if (destroyedSeenFromOwnUpdate != nullptr) *destroyedSeenFromOwnUpdate = IsDestroyed();
    }

public:
    // Points to a flag owned by the test, which must outlive the frame that runs the update. When
    // null, nothing is reported.
    bool* destroyedSeenFromOwnUpdate = nullptr;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { gJournal = &journal; }
    void TearDown() override { gJournal = nullptr; }
    // Hands over the entries so far and leaves the journal empty, so each expectation sees only
    // the callbacks since the previous take.
    std::vector<std::string> TakeJournal() { return std::exchange(journal, {}); }

    std::vector<std::string> journal;
    testing::Harness harness;
    // Bound from harness, so it has to be declared after it. Members are destroyed in reverse
    // order, so the harness and its world go before the journal does.
    World& world = harness.GetWorld();
};

TEST_F(LifecycleTest, WakesAtAddStartsBeforeFirstUpdateAndDestroysAtEndOfFrame) {
    ScreenObject& object = world.CreateObject("A");
    object.AddComponent<Recorder>();
    // No frame has run yet: awake and enable happen inside AddComponent itself.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:awake", "r:enable"}));

    harness.RunFrames(2);
    // Start comes only in the first of the two frames, right before the first update; the second
    // frame has update and late alone.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:start", "r:update", "r:late", "r:update", "r:late"}));

    world.Destroy(object);
    EXPECT_TRUE(journal.empty()) << "Destroy is deferred to the end of the frame";
    // Until the frame ends the object can still be found by name, although its destruction has
    // been requested.
    EXPECT_NE(world.Find("A"), nullptr);
    harness.RunFrames(1);
    // The doomed object still gets a full last frame. Disable precedes destroy, and both follow
    // the late update.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:update", "r:late", "r:disable", "r:destroy"}));
    EXPECT_EQ(world.Find("A"), nullptr);
}

TEST_F(LifecycleTest, InactiveObjectsWakeOnlyWhenActivated) {
    ScreenObject& parent = world.CreateObject("Parent");
    // The parent is switched off before the child exists, so the recorder is added to an object
    // that has never been active, and even its awake is held back.
    parent.SetActive(false);
    ScreenObject& child = world.CreateObject("Child", &parent);
    child.AddComponent<Recorder>();
    harness.RunFrames(1);
    EXPECT_TRUE(journal.empty());
    // The child's own flag stays on; only the state combined with its ancestors is off.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(child.ActiveInHierarchy());

    parent.SetActive(true);
    // Activating the parent reaches the child at once, without a frame, and delivers the awake
    // that was held back. Start still waits for the next frame.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:awake", "r:enable"}));
    harness.RunFrames(1);
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:start", "r:update", "r:late"}));
    parent.SetActive(false);
    // Deactivation reports disable within the call, and no destroy.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:disable"}));
    harness.RunFrames(1);
    EXPECT_TRUE(journal.empty()) << "inactive components are not updated";
}

TEST_F(LifecycleTest, DisabledComponentIsNotStartedUntilEnabled) {
    ScreenObject& object = world.CreateObject("A");
    auto& recorder = object.AddComponent<Recorder>();
    recorder.SetEnabled(false);
    // The component was enabled on being added, so switching it off gives a disable at once,
    // before it has ever started.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:awake", "r:enable", "r:disable"}));
    harness.RunFrames(1);
    EXPECT_TRUE(journal.empty()) << "a disabled component neither starts nor updates";
    recorder.SetEnabled(true);
    harness.RunFrames(1);
    // Awake is not repeated. The enable comes from SetEnabled, and the start that was still owed
    // runs in the next frame, ahead of the first update.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:enable", "r:start", "r:update", "r:late"}));
}

TEST_F(LifecycleTest, RefReadsEmptyAfterDestructionAndImmediateDestroyIsSafeFromOwnCallback) {
    ScreenObject& object = world.CreateObject("Doomed");
    auto& doomed = object.AddComponent<SelfDestroyer>();
    bool destroyedSeen = false;
    doomed.destroyedSeenFromOwnUpdate = &destroyedSeen;
    // One handle each for the object, the component under test and the object's transform, since
    // all three are to go when the object does.
    Ref<ScreenObject> objectRef(&object);
    Ref<SelfDestroyer> componentRef(&doomed);
    Ref<Transform> transformRef(&object.GetTransform());
    harness.RunFrames(1);
    EXPECT_TRUE(destroyedSeen) << "the destroying update ran on and saw itself destroyed";
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(transformRef);
    EXPECT_EQ(world.Find("Doomed"), nullptr);
    // One more frame after the destruction, to show that the world runs on without the component
    // that removed itself during an update.
    harness.RunFrames(1);
}

// A subclass that does not declare itself still has its own update called, not its base's.
class LoudRecorder : public Recorder {
protected:
    void Update() override {
        if (gJournal != nullptr) gJournal->push_back(label + ":loud update");
    }
};

TEST_F(LifecycleTest, AnUndeclaredSubclassKeepsItsOverride) {
    world.CreateObject("A").AddComponent<LoudRecorder>();
    // Discards the awake and enable entries, which are not what this test is about.
    TakeJournal();
    harness.RunFrames(1);
    // Only the update differs: start and late still come from Recorder, and the label is inherited
    // too.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:start", "r:loud update", "r:late"}));
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesItsObject) {
    ScreenObject& object = world.CreateObject("A");
    auto& recorder = object.AddComponent<Recorder>();
    harness.RunFrames(1);
    TakeJournal();
    world.Destroy(recorder);
    harness.RunFrames(1);
    // The component gets the same deferred ending as a whole object: one more update and late
    // update, then disable and destroy.
    EXPECT_EQ(TakeJournal(), (std::vector<std::string>{"r:update", "r:late", "r:disable", "r:destroy"}));
    EXPECT_EQ(object.GetComponent<Recorder>(), nullptr);
    EXPECT_NE(world.Find("A"), nullptr);
}

TEST_F(LifecycleTest, FindsByNamePathAndTagAmongActiveObjects) {
    ScreenObject& root = world.CreateObject("UIRoot");
    ScreenObject& layer = world.CreateObject("Layer", &root);
    ScreenObject& panel = world.CreateObject("Panel", &layer);
    panel.SetTag("Player");
    ScreenObject& hidden = world.CreateObject("Hidden", &layer);
    hidden.SetTag("Player");
    hidden.SetActive(false);

    EXPECT_EQ(world.Find("Panel"), &panel);
    // A name with slashes is followed as a path from a root object; the leading slash in the next
    // line is accepted as well.
    EXPECT_EQ(world.Find("UIRoot/Layer/Panel"), &panel);
    EXPECT_EQ(world.Find("/UIRoot/Layer"), &layer);
    EXPECT_EQ(world.Find("Hidden"), nullptr) << "finding by name skips inactive objects";
    // This path is relative to the transform it is called on, so it does not begin with "UIRoot".
    EXPECT_EQ(root.GetTransform().Find("Layer/Hidden"), &hidden.GetTransform())
        << "a transform finds inactive children";
    EXPECT_EQ(world.FindWithTag("Player"), &panel);
    // Two objects carry the tag, but Hidden is inactive, which leaves one.
    EXPECT_EQ(world.FindObjectsWithTag("Player").size(), 1u);
    EXPECT_EQ(panel.Path(), "UIRoot/Layer/Panel");
}

TEST_F(LifecycleTest, ReparentingKeepsWorldPositionAndRefusesCycles) {
    ScreenObject& a = world.CreateObject("A");
    ScreenObject& b = world.CreateObject("B");
    a.GetTransform().SetLocalPosition({10, 0, 0});
    a.GetTransform().SetLocalScale({2, 2, 2});
    b.GetTransform().SetLocalPosition({3, 4, 0});
    // The second argument asks to keep the world position, so the local one is recomputed against
    // A, at x = 10 with scale 2: (3 - 10) / 2 = -3.5 and (4 - 0) / 2 = 2.
    b.GetTransform().SetParent(&a.GetTransform(), true);
    EXPECT_NEAR(b.GetTransform().Position().x, 3, 1e-4);
    EXPECT_NEAR(b.GetTransform().LocalPosition().x, -3.5, 1e-4);
    EXPECT_NEAR(b.GetTransform().LocalPosition().y, 2, 1e-4);

    LogCapture log;
    // B is already a child of A, so this would close a loop. The call changes nothing, leaves A a
    // root and logs the reason, which is why the capture is set up just before it.
    a.GetTransform().SetParent(&b.GetTransform());
    EXPECT_EQ(a.Parent(), nullptr);
    EXPECT_TRUE(log.Contains("under its own descendant"));
}

TEST_F(LifecycleTest, EulerRotationComposesIntoWorldPositions) {
    ScreenObject& parent = world.CreateObject("P");
    ScreenObject& child = world.CreateObject("C", &parent);
    parent.GetTransform().SetLocalEulerAngles({0, 0, 90});
    child.GetTransform().SetLocalPosition({1, 0, 0});
    Vector3 position = child.GetTransform().Position();
    // A quarter turn about z carries the child's offset (1, 0, 0) to (0, 1, 0).
    EXPECT_NEAR(position.x, 0, 1e-5);
    EXPECT_NEAR(position.y, 1, 1e-5);
    Vector3 euler = parent.GetTransform().LocalEulerAngles();
    EXPECT_NEAR(euler.z, 90, 1e-3);
    // Three different angles at once check that setting and reading back agree on the order of the
    // axes, which a turn about a single axis cannot show.
    parent.GetTransform().SetLocalEulerAngles({30, 45, 60});
    euler = parent.GetTransform().LocalEulerAngles();
    EXPECT_NEAR(euler.x, 30, 1e-3);
    EXPECT_NEAR(euler.y, 45, 1e-3);
    EXPECT_NEAR(euler.z, 60, 1e-3);
}

} // namespace
} // namespace skiff::engine
