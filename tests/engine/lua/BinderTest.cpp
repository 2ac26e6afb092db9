// The binder seen from scripts: overloads and their error text, properties, statics and constants,
// constructors, bases, ==, tostring, value conversions and host exceptions.
#include "LuaFixture.h"

#include "engine/lua/ScriptFunction.h"
#include "engine/lua/ScriptValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace skiff::testing {
namespace {

using engine::Color;
using engine::Vector2;
using engine::Vector3;
using engine::lua::ScriptFunction;
using engine::lua::ScriptValue;

// A plain class owned by scripts; counts its live instances so tests see the finalizer run.
struct Probe {
    // Each constructor adds one and the destructor takes one away, so the number is right only
    // while every constructor, copying included, does its part.
    static inline int live = 0;
    std::string last;
    double total = 0;
    int count = 0;
    Probe() { ++live; }
    explicit Probe(int start) : count(start) { ++live; }
    // Written by hand because a copy constructor supplied by the language would not count the new
    // instance.
    Probe(const Probe& other) : last(other.last), total(other.total), count(other.count) { ++live; }
    ~Probe() { --live; }

    // Each Pick form leaves its own word in last, which tells a test which overload ran and with
    // what value.
    void PickInt(int value) { last = "int " + std::to_string(value); }
    void PickText(const std::string& value) { last = "text " + value; }
    void PickPair(double a, float b) { last = "pair " + std::to_string(a + b); }
    // A pointer parameter can receive nil, which arrives as null; the forms that take values or
    // references cannot express that.
    void PickProbe(Probe* other) { last = other == nullptr ? "probe nil" : "probe " + std::to_string(other->count); }
    int Count() const { return count; }
    void SetCount(int value) { count = value; }
};

// Lives while a bound call runs; the exception test checks that none survives the raised error.
struct Tracker {
    static inline int live = 0;
    Tracker() { ++live; }
    ~Tracker() { --live; }
};

class BinderTest : public LuaFixture {
protected:
    void SetUp() override {
        // The counter is static and carries over between tests, so each one starts it from zero.
        Probe::live = 0;
        // Registering a name again adds a form to the member: Pick has four, Sum has two and New
        // has two. The order matters, since the first form that fits wins. Members with a single
        // form, such as Add and Clamp, convert their arguments more loosely, so giving one of them
        // a second form changes which calls it accepts.
        binder.Class<Probe>("Probe")
            .Constructor<>()
            .Constructor<int>()
            .Method("Pick", &Probe::PickInt)
            .Method("Pick", &Probe::PickText)
            .Method("Pick", &Probe::PickPair)
            .Method("Pick", &Probe::PickProbe)
            .Property("count", &Probe::Count, &Probe::SetCount)
            .Property("total", &Probe::total)
            .ReadOnly("last", &Probe::last)
            .Constant("LIMIT", 64)
            .Constant("ENABLED", true)
            .Constant("KIND", std::string("probe"))
            .StaticProperty(
                "Mode", [this] { return mMode; }, [this](const std::string& mode) { mMode = mode; })
            .StaticReadOnly("Version", [] { return 3; })
            .Static("Sum", [](int a, int b) { return a + b; })
            .Static("Sum", [](const std::string& a, const std::string& b) { return a + b; })
            .Static("Clamp", [](int value) { return value; })
            .Static("CountOf", [](const Probe* probe) { return probe == nullptr ? -1 : probe->count; })
            .Method("Add",
                    [](Probe& self, double a, float b) {
                        // The total keeps growing over calls, so a test can tell afterwards
                        // whether a rejected call ever reached this body.
                        self.total += a + b;
                        return self.total;
                    })
            .Static("Optional", [](int a, std::optional<int> b) { return a + b.value_or(100); })
            .Static("Numbers",
                    [](const std::vector<int>& items) {
                        std::vector<int> doubled;
                        for (int item : items) doubled.push_back(item * 2);
                        return doubled;
                    })
            .Static("Split", [](int value) { return std::tuple<int, std::string>(value, std::to_string(value)); })
            .Static("Copy", [](const Probe& probe) { return probe; })
            .Static("Fail",
                    [](const std::string& text) -> int {
                        // Both locals need their destructors to run. A Lua error raised by a long
                        // jump from inside this call would skip them, while a C++ exception
                        // unwinds them before the binder turns it into an error.
                        Tracker guard;
                        std::vector<int> buffer(1000, 7);
                        throw std::runtime_error("host failure: " + text);
                    })
            .Static("LiveTrackers", [] { return Tracker::live; });
    }

    // Backs the static property Mode. The bound lambdas reach it through the fixture, so it can be
    // checked from both sides.
    std::string mMode = "normal";
};

TEST_F(BinderTest, OverloadsAreTriedInOrderByArgumentTypes) {
    struct Case {
        const char* call;
        const char* picked;
    };
    const Case cases[] = {
        {"p:Pick(7)", "int 7"},
        {"p:Pick(7.9)", "int 7"}, // a number fits the int form first
        {"p:Pick('seven')", "text seven"},
        {"p:Pick(1.5, 2)", "pair 3.500000"},
        {"p:Pick(Probe.New(5))", "probe 5"},
        {"p:Pick(nil)", "probe nil"}, // nil fits only the pointer form
    };
    // p is a global because each Run and Eval is a chunk of its own, and a local would be gone by
    // the next one.
    Run("p = Probe.New()");
    for (const Case& c : cases) {
        Run(c.call);
        EXPECT_EQ(Eval<std::string>("p.last"), c.picked) << c.call;
    }
    // The forms of one name may return different types: a number from the first, a string from the
    // second.
    EXPECT_EQ(Eval<int>("Probe.Sum(2, 3)"), 5);
    EXPECT_EQ(Eval<std::string>("Probe.Sum('a', 'b')"), "ab");
}

TEST_F(BinderTest, NoMatchingFormRaisesTheFixedMessage) {
    Run("p = Probe.New()");
    // The calls fail for different reasons: a table, no argument, too many arguments, a boolean, a
    // number in the place of self, and an object of another class. The message is the same for
    // all, so scripts can't tell these cases apart by it.
    const char* methodCalls[] = {"p:Pick({})",   "p:Pick()",  "p:Pick(1, 2, 3)",
                                 "p:Pick(true)", "p.Pick(5)", "p:Pick(Vector3.New(1, 2, 3))"};
    for (const char* call : methodCalls)
        EXPECT_EQ(ErrorOf(call), "test.lua:1: invalid arguments to method: Probe.Pick") << call;
    EXPECT_EQ(ErrorOf("Probe.Sum(1, 'x', 3)"), "test.lua:1: invalid arguments to method: Probe.Sum");
    // Constructors and properties have wordings of their own, but the class and member name still
    // end the message.
    EXPECT_EQ(ErrorOf("Probe.New('x')"), "test.lua:1: invalid arguments to ctor method: Probe.New");
    EXPECT_EQ(ErrorOf("p.count = 'many'"), "test.lua:1: invalid value for property: Probe.count");
}

TEST_F(BinderTest, AMemberWithOneFormChecksEveryArgumentAndTakesWhatLuaReadsAsANumber) {
    Run("p = Probe.New(3)");
    EXPECT_EQ(Eval<double>("p:Add(1, 2.5)"), 3.5);
    // The text ' 0x10 ' is read as 16 despite the spaces. Added to the 3.5 from the call before,
    // 3.5 + 1 + 16 gives 20.5.
    EXPECT_EQ(Eval<double>("p:Add('1', ' 0x10 ')"), 20.5); // numeric strings, as Lua's own libraries take them
    EXPECT_EQ(Eval<int>("Probe.Clamp('12')"), 12);
    EXPECT_EQ(Eval<int>("Probe.CountOf(p)"), 3);
    // nil is accepted here because the parameter is a pointer. Copy takes a reference, so the same
    // nil is refused in the list below.
    EXPECT_EQ(Eval<int>("Probe.CountOf(nil)"), -1);
    EXPECT_EQ(Eval<int>("Probe.Copy(p).count"), 3);
    Run("p:Pick('7')"); // several forms: chosen by exact Lua types, so a text stays a text
    EXPECT_EQ(Eval<std::string>("p.last"), "text 7");

    struct Case {
        const char* call;
        const char* member;
    };
    // The cases cover a text that is no number, too few and too many arguments, a self that is
    // missing, foreign or nil, and userdata from Lua's own io library, which must not be mistaken
    // for a Probe.
    const Case mismatches[] = {
        {"p:Add(1, 'two')", "Add"},
        {"p:Add(1)", "Add"},
        {"p:Add(1, 2, 3)", "Add"},
        {"p.Add(1, 2)", "Add"},
        {"p.Add(Vector3.New(), 1, 2)", "Add"},
        {"Probe.Add(nil, 1, 2)", "Add"},
        {"Probe.Clamp({})", "Clamp"},
        {"Probe.Clamp(true)", "Clamp"},
        {"Probe.Clamp()", "Clamp"},
        {"Probe.CountOf(3)", "CountOf"},
        {"Probe.Copy(nil)", "Copy"},
        {"Probe.Copy(io.stdout)", "Copy"},
    };
    for (const Case& c : mismatches)
        EXPECT_EQ(ErrorOf(c.call), std::string("test.lua:1: invalid arguments to method: Probe.") + c.member) << c.call;
    // The total is unchanged, so no rejected Add ran its body, not even the one whose first
    // argument was valid.
    EXPECT_EQ(Eval<double>("p.total"), 20.5);
}

TEST_F(BinderTest, AFormAddedLaterIsChosenEvenThroughTheFunctionHandedOutBefore) {
    // With one form the text '5' is converted to a number, as for any member that has no
    // overloads.
    binder.Class<Probe>("Probe").Static("Late", [](int value) { return std::to_string(value); });
    // Keeps the function value from before the second form exists, so the later calls show that it
    // looks up the forms when called.
    Run("late = Probe.Late");
    EXPECT_EQ(Eval<std::string>("late('5')"), "5");
    binder.Class<Probe>("Probe").Static("Late", [](const std::string& text) { return text + "!"; });
    EXPECT_EQ(Eval<std::string>("late(4)"), "4");
    // The same call gave "5" above. With two forms the exact Lua type decides, so the text now
    // goes to the string form and gains the exclamation mark.
    EXPECT_EQ(Eval<std::string>("late('5')"), "5!");
    EXPECT_EQ(Eval<std::string>("Probe.Late('x')"), "x!");
    EXPECT_EQ(ErrorOf("late({})"), "test.lua:1: invalid arguments to method: Probe.Late");
}

TEST_F(BinderTest, PropertiesReadWriteAndReadOnly) {
    Run("p = Probe.New(4) p.count = p.count + 1 p.total = 2.5 p:Pick(1)");
    EXPECT_EQ(Eval<int>("p.count"), 5);
    EXPECT_EQ(Eval<double>("p.total"), 2.5);
    EXPECT_EQ(Eval<std::string>("p.last"), "int 1");
    EXPECT_EQ(ErrorOf("p.last = 'x'"), "test.lua:1: property Probe.last is read-only");
    EXPECT_EQ(ErrorOf("p.nothing = 1"), "test.lua:1: cannot assign Probe.nothing: no such property");
    // Reading an unknown member gives nil, although assigning to it raises an error.
    EXPECT_TRUE(Eval<bool>("p.nothing == nil"));
}

TEST_F(BinderTest, StaticPropertiesAndConstantsLiveOnTheClassTable) {
    EXPECT_EQ(Eval<int>("Probe.LIMIT"), 64);
    EXPECT_TRUE(Eval<bool>("Probe.ENABLED"));
    EXPECT_EQ(Eval<std::string>("Probe.KIND"), "probe");
    EXPECT_EQ(Eval<int>("Probe.Version"), 3);
    // The assignment runs the setter and changes the host's string; it does not just store a field
    // in the class table.
    Run("Probe.Mode = 'fast'");
    EXPECT_EQ(mMode, "fast");
    EXPECT_EQ(Eval<std::string>("Probe.Mode"), "fast");
    EXPECT_EQ(ErrorOf("Probe.Version = 4"), "test.lua:1: property Probe.Version is read-only");
    // Scripts may still add their own fields to a class table.
    Run("Probe.extra = 9");
    EXPECT_EQ(Eval<int>("Probe.extra"), 9);
    // Instance methods are reachable through the class table too.
    Run("p = Probe.New() Probe.Pick(p, 'x')");
    EXPECT_EQ(Eval<std::string>("p.last"), "text x");
}

TEST_F(BinderTest, ScriptOwnedInstancesAreFreedByTheCollector) {
    // The two locals become unreachable when the chunk ends, while the global stays referenced.
    // That is why three live instances drop to one after the collection.
    Run("local a = Probe.New() local b = Probe.Copy(a) kept = Probe.New()");
    EXPECT_EQ(Probe::live, 3);
    state.CollectGarbage();
    EXPECT_EQ(Probe::live, 1);
    // Closing the state frees what scripts still hold, so the last instance goes even though a
    // global refers to it.
    state.Dispose();
    EXPECT_EQ(Probe::live, 0);
}

TEST_F(BinderTest, UserdataInTheMemoryOfACollectedInstanceIsNotTakenForOne) {
    Run("local p = Probe.New() p:Pick(1)");
    // The pointer serves only for comparing addresses. It is never read through, since the memory
    // is released below.
    const void* collected = state.Core().lastBox;
    state.CollectGarbage(); // runs the finalizer
    state.CollectGarbage(); // frees the memory
    ASSERT_EQ(Probe::live, 0);
    // Foreign userdata of an instance's size, until one takes the collected instance's place.
    lua_State* L = state.Raw();
    // The table keeps every new block referenced. Without it the collector could free them again,
    // and the allocator might keep handing out the same few addresses.
    lua_newtable(L);
    for (int i = 1; i <= 4096; ++i) {
        void* memory = lua_newuserdata(L, sizeof(engine::lua::Box));
        // New userdata is not cleared by Lua, so this wipes whatever the old instance may have
        // left in the block.
        std::memset(memory, 0, sizeof(engine::lua::Box));
        lua_rawseti(L, -2, i);
        // Storing the block in the table popped it from the stack, so it is fetched again before
        // it becomes the global "fake".
        if (memory == collected) {
            lua_rawgeti(L, -1, i);
            lua_setglobal(L, "fake");
            break;
        }
    }
    // Pops the table, which leaves the stack as it was, and keeps all the blocks alive for the
    // checks below.
    lua_setglobal(L, "keep");
    // The allocator may never hand out the old address. The first block then stands in, so the
    // checks still run on foreign userdata of the same size.
    if (Eval<bool>("fake == nil")) Run("fake = keep[1]");
    EXPECT_EQ(ErrorOf("Probe.Pick(fake, 1)"), "test.lua:1: invalid arguments to method: Probe.Pick");
    EXPECT_EQ(ErrorOf("Probe.Copy(fake)"), "test.lua:1: invalid arguments to method: Probe.Copy");
    // Lua's default text for userdata begins with that word, so the block has not picked up the
    // tostring of a bound class.
    EXPECT_EQ(Eval<std::string>("tostring(fake):sub(1, 8)"), "userdata");
}

TEST_F(BinderTest, NumbersSaturateAndOptionalTrailingArgumentsMayBeLeftOut) {
    // A double outside the range of int is limited to the nearest end before conversion, because a
    // plain cast would be undefined in C++. NaN becomes 0, and fractions are cut toward zero, so
    // -7.9 gives -7.
    EXPECT_EQ(Eval<int>("Probe.Clamp(1e300)"), 2147483647);
    EXPECT_EQ(Eval<int>("Probe.Clamp(-1e300)"), -2147483647 - 1);
    EXPECT_EQ(Eval<int>("Probe.Clamp(0/0)"), 0);
    EXPECT_EQ(Eval<int>("Probe.Clamp(-7.9)"), -7);
    // A missing argument and an explicit nil both arrive as an empty optional, so the body uses
    // 100 and returns 101.
    EXPECT_EQ(Eval<int>("Probe.Optional(1)"), 101);
    EXPECT_EQ(Eval<int>("Probe.Optional(1, 2)"), 3);
    EXPECT_EQ(Eval<int>("Probe.Optional(1, nil)"), 101);
}

TEST_F(BinderTest, ListsTuplesAndValueTypesConvert) {
    EXPECT_EQ(Eval<std::vector<int>>("Probe.Numbers({1, 2, 3})"), (std::vector<int>{2, 4, 6}));
    // One element of the wrong type rejects the whole list; the valid first element is not passed
    // on alone.
    EXPECT_EQ(ErrorOf("Probe.Numbers({1, 'x'})"), "test.lua:1: invalid arguments to method: Probe.Numbers");
    // A tuple turns into several Lua results, one for each element, and not into a table.
    Run("a, b = Probe.Split(12)");
    EXPECT_EQ(Eval<int>("a"), 12);
    EXPECT_EQ(Eval<std::string>("b"), "12");

    EXPECT_EQ(Eval<Vector3>("Vector3.New(1, 2, 3) + Vector3.New(1, 1, 1)"), Vector3(2, 3, 4));
    EXPECT_EQ(Eval<Vector2>("Vector2.New(1, 2) * 2"), Vector2(2, 4));
    // Three numbers are enough for a colour; the fourth component is then 1.
    EXPECT_EQ(Eval<Color>("Color.New(1, 0.5, 0)"), (Color{1, 0.5f, 0, 1}));
    EXPECT_EQ(Eval<std::string>("tostring(Vector3.New(1, 2, 3))"), "(1.00, 2.00, 3.00)");
    // These are two separate objects, so the result depends on comparing their contents, not their
    // identity.
    EXPECT_TRUE(Eval<bool>("Vector3.New(1, 2, 3) == Vector3.New(1, 2, 3)"));
}

TEST_F(BinderTest, HostExceptionBecomesALuaErrorAfterTheCallsObjectsAreGone) {
    EXPECT_EQ(ErrorOf("Probe.Fail('disk')"), "test.lua:1: host failure: disk");
    // The script catches it and asks how many trackers are still alive at that point.
    Run("ok, message = pcall(Probe.Fail, 'net') alive = Probe.LiveTrackers()");
    EXPECT_FALSE(Eval<bool>("ok"));
    // pcall calls the bound function directly, so no script line is the caller and the message has
    // no position in front, unlike the one above.
    EXPECT_EQ(Eval<std::string>("message"), "host failure: net");
    EXPECT_EQ(Eval<int>("alive"), 0);
    EXPECT_EQ(Tracker::live, 0);
}

TEST_F(BinderTest, ScriptFunctionsAndValuesHeldByTheHostComeBackUnchanged) {
    // Both are locals of the test, so they release what they hold in Lua before the fixture and
    // its state are destroyed.
    ScriptFunction callback;
    ScriptValue data;
    binder.Class<Probe>("Probe")
        .Static("Keep",
                [&](ScriptFunction function, ScriptValue value) {
                    callback = std::move(function);
                    data = std::move(value);
                })
        .Static("Data", [&] { return data; });
    Run("payload = {7} Probe.Keep(function(d, n) seen = d[1] + n end, payload)");
    ASSERT_TRUE(callback.IsSet());
    // The table goes back in as d and 3 as n, so seen becomes 7 + 3 = 10.
    ASSERT_TRUE(callback.Call(data, 3).Called());
    EXPECT_EQ(Eval<int>("seen"), 10);
    // rawequal compares identity, so the host must have returned the very same table and not a
    // copy with equal contents.
    EXPECT_TRUE(Eval<bool>("rawequal(Probe.Data(), payload)"));
    // nil clears a function argument.
    Run("Probe.Keep(nil, nil)");
    EXPECT_FALSE(callback.IsSet());
    // Calling an empty function reports Missing instead of raising an error, so the host can call
    // without testing IsSet first.
    EXPECT_TRUE(callback.Call().Missing());
    EXPECT_TRUE(Eval<bool>("Probe.Data() == nil"));
}

} // namespace
} // namespace skiff::testing
