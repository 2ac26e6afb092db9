// Engine objects seen from scripts: weak handles that raise once the target is destroyed, == and identity,
// tostring, base-class members and the dynamic class of what the host hands out.
#include "LuaFixture.h"

#include "engine/object/RectTransform.h"
#include "engine/object/Transform.h"
#include "support/Harness.h"

#include <gtest/gtest.h>

namespace skiff::testing {
namespace {

// A class-wide service that lives for the whole process: handed to scripts by raw pointer.
struct Registry {
    int hits = 0;
};

// A plain host object that scripts only watch: the host keeps it in a shared_ptr.
struct Session {
    // Open is 2 and not 1, so a script that writes 2 shows that the number is taken as the
    // enumerator's value, not its position.
    enum class State { Idle = 0, Open = 2 };
    State state = State::Idle;
    int64_t bytes = 0;
};

} // namespace
} // namespace skiff::testing

// A specialization must stand in a namespace that encloses the template, which skiff::testing does
// not, so that namespace is closed above and opened again below. It also has to come before the
// first use of the template with Registry.
template <>
inline constexpr bool skiff::engine::lua::LIVES_FOR_PROCESS<skiff::testing::Registry> = true;

namespace skiff::testing {
namespace {

using engine::Component;
using engine::RectTransform;
using engine::ScreenObject;
using engine::Transform;
using engine::TransformKind;
using engine::Vector2;
using engine::Vector3;

// Binds a small part of the engine's object classes and lets each test hand objects from the
// harness's world to scripts, then compare what the script sees with the C++ side.
class ObjectBindingTest : public LuaFixture {
protected:
    void SetUp() override {
        binder.Class<ScreenObject>("ScreenObject")
            .Property("name", &ScreenObject::Name,
                      [](ScreenObject& self, std::string name) { self.SetName(std::move(name)); })
            .ReadOnly("transform", [](const ScreenObject& self) -> Transform& { return self.GetTransform(); })
            .Method("SetActive", &ScreenObject::SetActive)
            .ReadOnly("activeSelf", &ScreenObject::ActiveSelf);
        binder.Class<Component>("Component")
            .ReadOnly("screenObject", [](const Component& self) -> ScreenObject& { return self.GetScreenObject(); })
            .ReadOnly("transform", [](const Component& self) -> Transform& { return self.GetTransform(); });
        // Naming a base makes its members reachable, so a RectTransform offers those of Transform
        // and Component as well. SetParent is bound twice under one name, and the number of
        // arguments picks the overload; a nil parent arrives as a null pointer.
        binder.Class<Transform>("Transform")
            .Base<Component>()
            .Property("localPosition", &Transform::LocalPosition, &Transform::SetLocalPosition)
            .ReadOnly("childCount", &Transform::ChildCount)
            .ReadOnly("parent", &Transform::Parent)
            .Method("Find", &Transform::Find)
            .Method("GetChild", &Transform::GetChild)
            .Method("SetParent", [](Transform& self, Transform* parent) { self.SetParent(parent); })
            .Method("SetParent", [](Transform& self, Transform* parent, bool stays) { self.SetParent(parent, stays); });
        binder.Class<RectTransform>("RectTransform")
            .Base<Transform>()
            .Property("sizeDelta", &RectTransform::SizeDelta, &RectTransform::SetSizeDelta);
        // These functions take and return base pointers on purpose: AsComponent sends a transform
        // out as a Component*, and Same compares the addresses the binder produced from two script
        // arguments.
        binder.Class<Harness>("Scene")
            .Static("AsComponent", [](Component* component) { return component; })
            .Static("Same", [](Transform* a, Transform* b) { return a == b; });
    }

    // Hands a host object to the scripts as a global.
    template <typename T>
    void SetGlobal(const char* name, T* object) {
        engine::lua::StackView stack{state.Raw(), state.Core()};
        // The push leaves one value on the stack and lua_setglobal takes it off again, so the
        // stack ends as it began.
        engine::lua::PushValue(stack, object);
        lua_setglobal(state.Raw(), name);
    }

    // Destroyed before the Lua state, which belongs to the base class, so script handles can still
    // exist when the harness goes.
    Harness harness;
};

TEST_F(ObjectBindingTest, MembersOfBasesAndPropertiesReachTheObject) {
    ScreenObject& root = harness.GetWorld().CreateObject("Root");
    ScreenObject& panel = harness.GetWorld().CreateObject("Panel", &root, TransformKind::Rect);
    harness.GetWorld().CreateObject("Label", &panel);
    SetGlobal("root", &root.GetTransform());
    SetGlobal("panel", panel.GetRectTransform());

    // localPosition is bound on Transform and sizeDelta on RectTransform, so this one handle
    // writes through two levels of the class chain.
    Run("panel.localPosition = Vector3.New(1, 2, 3) panel.sizeDelta = Vector2.New(40, 20)");
    EXPECT_EQ(panel.GetTransform().LocalPosition(), Vector3(1, 2, 3));
    EXPECT_EQ(panel.GetRectTransform()->SizeDelta(), Vector2(40, 20));
    // Find walks a slash-separated path and gives a Transform; screenObject then comes from the
    // Component base. Label is a child of Panel, so the root itself counts just one child.
    EXPECT_EQ(Eval<std::string>("root:Find('Panel/Label').screenObject.name"), "Label");
    EXPECT_EQ(Eval<int>("root.childCount"), 1);
    EXPECT_TRUE(Eval<bool>("root:Find('Missing') == nil"));
    EXPECT_EQ(ErrorOf("root.childCount = 3"), "test.lua:1: property Transform.childCount is read-only");
    // A rectangle transform is accepted where a transform is asked for, and keeps its own class when the
    // host hands it out through a base type.
    EXPECT_TRUE(Eval<bool>("Scene.Same(root:GetChild(0), panel)"));
    // The pointer comes back as a Component*, but the name shows that the class is taken from the
    // object's dynamic type.
    EXPECT_EQ(Eval<std::string>("tostring(Scene.AsComponent(panel))"), "RectTransform: Panel");
    // The first call detaches the panel with the one-argument overload and the second attaches it
    // again with the other, so the parent checked below is the work of the second.
    Run("panel:SetParent(nil) panel:SetParent(root, false)");
    EXPECT_EQ(panel.Parent(), &root);
}

TEST_F(ObjectBindingTest, EqualityMeansTheSameTargetAndHandlesAreReused) {
    ScreenObject& a = harness.GetWorld().CreateObject("A");
    ScreenObject& b = harness.GetWorld().CreateObject("B");
    // Two separate pushes of one object, so the test can tell whether the second reuses the first
    // one's handle.
    SetGlobal("a1", &a.GetTransform());
    SetGlobal("a2", &a.GetTransform());
    SetGlobal("b", &b.GetTransform());
    SetGlobal("aObject", &a);
    EXPECT_TRUE(Eval<bool>("a1 == a2"));
    EXPECT_TRUE(Eval<bool>("a1 == aObject.transform"));
    EXPECT_TRUE(Eval<bool>("Scene.AsComponent(a1) == a2"));
    EXPECT_FALSE(Eval<bool>("a1 == b"));
    EXPECT_FALSE(Eval<bool>("a1 == aObject")); // the object is not its transform
    // The same live object is one userdata, so it works as a table key.
    EXPECT_TRUE(Eval<bool>("rawequal(a1, a2)"));
    // Table lookup ignores __eq. Two handles that merely compared equal would be different keys,
    // and the read through aObject.transform would give nil.
    Run("seen = {} seen[a1] = 'yes'");
    EXPECT_EQ(Eval<std::string>("seen[aObject.transform]"), "yes");
}

TEST_F(ObjectBindingTest, TostringNamesClassAndObject) {
    ScreenObject& hero = harness.GetWorld().CreateObject("Hero");
    SetGlobal("hero", &hero);
    SetGlobal("heroTransform", &hero.GetTransform());
    EXPECT_EQ(Eval<std::string>("tostring(heroTransform)"), "Transform: Hero");
    EXPECT_EQ(Eval<std::string>("tostring(hero)"), "ScreenObject: Hero");
    // The metatable a script sees is the global class table itself, so scripts can test an
    // object's class by comparing the two.
    EXPECT_TRUE(Eval<bool>("getmetatable(hero) == ScreenObject"));
}

TEST_F(ObjectBindingTest, UsingADestroyedObjectRaisesAndNeverCrashes) {
    ScreenObject& doomed = harness.GetWorld().CreateObject("Doomed");
    ScreenObject& child = harness.GetWorld().CreateObject("Child", &doomed);
    SetGlobal("doomed", &doomed);
    SetGlobal("t", &doomed.GetTransform());
    SetGlobal("childTransform", &child.GetTransform());
    Run("other = t");

    harness.GetWorld().Destroy(doomed);
    // Deferred destruction: still usable until the end of the frame.
    EXPECT_EQ(Eval<int>("t.childCount"), 1);
    harness.RunFrames(1);

    // The check has to hold on every route to the target: reading a property, calling a method,
    // writing a property, and passing the handle as an argument. The child's transform is covered
    // too, because destroying the parent takes its children along.
    EXPECT_EQ(ErrorOf("return t.childCount"), "test.lua:1: attempt to use a destroyed Transform");
    EXPECT_EQ(ErrorOf("t:Find('Child')"), "test.lua:1: attempt to use a destroyed Transform");
    EXPECT_EQ(ErrorOf("t.localPosition = Vector3.New(1, 1, 1)"), "test.lua:1: attempt to use a destroyed Transform");
    EXPECT_EQ(ErrorOf("doomed:SetActive(false)"), "test.lua:1: attempt to use a destroyed ScreenObject");
    EXPECT_EQ(ErrorOf("Scene.Same(childTransform, nil)"), "test.lua:1: attempt to use a destroyed Transform");
    // tostring is the exception that does not raise, so a script can still print a dead handle.
    // Comparing also works, since both names hold the same userdata.
    EXPECT_EQ(Eval<std::string>("tostring(t)"), "Transform: (destroyed)");
    EXPECT_TRUE(Eval<bool>("t == other"));

    // A new object, possibly at the same address, gets a handle of its own.
    ScreenObject& fresh = harness.GetWorld().CreateObject("Fresh");
    SetGlobal("fresh", &fresh.GetTransform());
    EXPECT_FALSE(Eval<bool>("fresh == t"));
    // Zero children, without an error, shows that this handle reaches the new object and not the
    // destroyed one.
    EXPECT_EQ(Eval<int>("fresh.childCount"), 0);
    state.CollectGarbage();
}

TEST_F(ObjectBindingTest, WeakProcessWideAndRefHoldersReachScripts) {
    static Registry registry;
    auto session = std::make_shared<Session>();
    binder.Class<Registry>("Registry").Static("Get", [] { return &registry; }).Property("hits", &Registry::hits);
    binder.Class<Session>("Session")
        .Static("Current", [&] { return std::weak_ptr<Session>(session); })
        .Property("state", &Session::state)
        .Property("bytes", &Session::bytes);
    binder.Class<Harness>("Scene").Static("Keep", [](engine::Ref<Transform> kept) { return kept; });
    ScreenObject& node = harness.GetWorld().CreateObject("Node");
    SetGlobal("node", &node.GetTransform());

    Run("Registry.Get().hits = Registry.Get().hits + 2");
    EXPECT_EQ(registry.hits, 2);
    // 2^40 is beyond 32 bits but exact in a Lua number, so a conversion that went through int
    // would lose it.
    Run("s = Session.Current() s.state = 2 s.bytes = 2^40");
    EXPECT_EQ(session->state, Session::State::Open);
    EXPECT_EQ(session->bytes, int64_t{1} << 40);
    EXPECT_TRUE(Eval<bool>("Scene.Keep(node) == node and Scene.Keep(nil) == nil"));

    // This drops the only owner. The handle a script already holds then raises on use, while
    // asking for the session anew gives nil.
    session.reset();
    EXPECT_EQ(ErrorOf("return s.bytes"), "test.lua:1: attempt to use a destroyed Session");
    EXPECT_TRUE(Eval<bool>("Session.Current() == nil"));
    // Unlike Destroy, this takes effect without a frame being run. A destroyed argument raises,
    // whereas the nil passed earlier became an empty Ref.
    harness.GetWorld().DestroyImmediate(node);
    EXPECT_EQ(ErrorOf("Scene.Keep(node)"), "test.lua:1: attempt to use a destroyed Transform");
}

TEST_F(ObjectBindingTest, ForeignUserdataIsNotTakenForAHostObject) {
    ScreenObject& object = harness.GetWorld().CreateObject("Real");
    SetGlobal("real", &object.GetTransform());
    // All three arguments are userdata of the wrong kind: a Lua library file, a bare proxy with an
    // empty metatable, and a real host object whose class is not a Transform. Each must be refused
    // before it is read as a Transform.
    EXPECT_EQ(ErrorOf("Scene.Same(io.stdout, real)"), "test.lua:1: invalid arguments to method: Scene.Same");
    EXPECT_EQ(ErrorOf("Scene.Same(newproxy(true), real)"), "test.lua:1: invalid arguments to method: Scene.Same");
    EXPECT_EQ(ErrorOf("Scene.Same(real.screenObject, real)"), "test.lua:1: invalid arguments to method: Scene.Same");
}

} // namespace
} // namespace skiff::testing
