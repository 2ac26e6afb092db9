// The desktop native stand-in: scripted replies from JSON and Lua files, their refusal at load time with
// the file's fault, and the delivery of later messages to named objects in the frame loop.
#include "engine/device/NativeResponder.h"
#include "engine/device/DesktopNativeActivity.h"
#include "engine/input/NativeActivityHost.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "support/Harness.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Records the messages its object receives.
class Receiver final : public Component, public NativeMessageReceiver {
    SKIFF_COMPONENT(Receiver)
public:
    // Operation and text are joined with a colon, so one string comparison checks both, as in
    // "OnMessage:first".
    void OnNativeMessage(std::string_view operation, const std::string& text) override {
        received.push_back(std::string(operation) + ":" + text);
    }
    std::vector<std::string> received;
};

TEST(NativeResponder, JsonRepliesReturnFailAndSendMessages) {
    // One reply of each kind: a value, a failure, and messages for later. The plain string
    // "LOGIN|ok" relies on the default object and operation, while the object form overrides both
    // and adds a delay of 2 seconds.
    auto responder = ParseJsonResponder(R"({
        "getdeviceId": {"returns": "dev-1"},
        "gameupload": {"fails": "offline"},
        "gamelogin": {"messages": ["LOGIN|ok", {"text": "LATER|x", "after": 2, "object": "Other", "operation": "Ping"}]}
    })",
                                        "replies.json");
    ASSERT_TRUE(responder) << responder.ErrorText();
    DesktopNativeActivity activity(std::move(responder).Value());
    EXPECT_EQ(activity.Call("getdeviceId", {}), "dev-1");
    EXPECT_THROW(activity.Call("gameupload", {std::string("{}"), 1}), NativeCallError);
    // A reply that only sends messages gives no value, and neither does a method the script does
    // not mention. An unscripted call is therefore no error, unlike the scripted failure above.
    EXPECT_EQ(activity.Call("gamelogin", {1}), std::nullopt);
    EXPECT_EQ(activity.Call("unscripted", {}), std::nullopt);
    const auto messages = activity.TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].objectName, "KOLTAGAMESDK");
    EXPECT_EQ(messages[0].operation, "OnMessage");
    EXPECT_EQ(messages[0].text, "LOGIN|ok");
    EXPECT_EQ(messages[1].objectName, "Other");
    EXPECT_EQ(messages[1].operation, "Ping");
    EXPECT_DOUBLE_EQ(messages[1].delaySeconds, 2);
    // Taking the messages empties the queue; otherwise the next take would deliver them a second
    // time.
    EXPECT_TRUE(activity.TakeMessages().empty());
    // The failed and the unscripted call are logged too, in call order, with text arguments in
    // quotes and numbers bare.
    EXPECT_EQ(activity.CallLog(),
              (std::vector<std::string>{"getdeviceId()", "gameupload(\"{}\", 1)", "gamelogin(1)", "unscripted()"}));
}

TEST(NativeResponder, LuaRepliesMayBeFunctionsOfTheArguments) {
    // The counter lives outside the returned table, so its value lasts from call to call. The
    // first login makes it 1 and answers "LOGIN|1"; the second, with kind 2, takes the early
    // return. The raw string leaves the \0 in "bytes\0inside" for Lua to interpret.
    auto responder = ParseLuaResponder(R"LUA(
        local logins = 0
        return {
            gamelogin = function(kind)
                logins = logins + 1
                if kind == 2 then return {messages = {"LOGIN_FAILED|google"}} end
                return {messages = {{text = "LOGIN|" .. logins, after = 0.5}}}
            end,
            loadAsset = function(path) if path == "cfg/a.txt" then return {returns = "bytes\0inside"} end end,
            gamepurchase = {fails = "declined"},
            broken = function() error("oops") end,
            wrong = function() return 42 end,
        }
    )LUA",
                                       "phone.lua");
    ASSERT_TRUE(responder) << responder.ErrorText();
    DesktopNativeActivity activity(std::move(responder).Value());
    activity.Call("gamelogin", {1});
    activity.Call("gamelogin", {2});
    auto messages = activity.TakeMessages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].text, "LOGIN|1");
    EXPECT_DOUBLE_EQ(messages[0].delaySeconds, 0.5);
    EXPECT_EQ(messages[1].text, "LOGIN_FAILED|google");
    // The length is given because the text holds a zero byte: 5 + 1 + 6 = 12. Built from the bare
    // literal, the expected string would end after "bytes".
    EXPECT_EQ(activity.Call("loadAsset", {std::string("cfg/a.txt")}), std::string("bytes\0inside", 12));
    // The Lua function returns nothing for this path, which counts as a reply without a value.
    EXPECT_EQ(activity.Call("loadAsset", {std::string("other")}), std::nullopt);
    EXPECT_THROW(activity.Call("gamepurchase", {std::string("{}")}), NativeCallError);
    // Caught by hand because the text of the error matters: what Lua's error() raised must still
    // be found in it.
    try {
        activity.Call("broken", {});
        ADD_FAILURE() << "no error";
    } catch (const NativeCallError& error) {
        EXPECT_NE(std::string(error.what()).find("oops"), std::string::npos) << error.what();
    }
    // The file loaded without complaint, since what a function returns is known only once it is
    // called. The number 42 in place of a reply table is thus refused here and not at load time.
    EXPECT_THROW(activity.Call("wrong", {}), NativeCallError);
}

TEST(NativeResponder, MalformedFilesAreRefusedWithTheirFault) {
    struct Case {
        const char* name;
        const char* content;
        const char* fault;
    };
    // Each fault is a fragment of the expected message. A misspelt member such as 'retruns' is
    // refused, so a typing error cannot pass for a reply without a value. For h.lua only the file
    // name is expected, which leaves the wording of the syntax error open.
    const Case cases[] = {
        {"a.json", "{\"gamelogin\": ", "not a JSON document"},
        {"b.json", "[1, 2]", "must be an object"},
        {"c.json", R"({"gamelogin": "yes"})", "gamelogin: a reply must be an object"},
        {"d.json", R"({"gamelogin": {"retruns": "x"}})", "member 'retruns' is unknown"},
        {"e.json", R"({"gamelogin": {"messages": [{"after": 1}]}})", "needs a \"text\""},
        {"f.json", R"({"gamelogin": {"messages": [{"text": "a", "after": -1}]}})", "member 'after'"},
        {"g.json", R"({"gamelogin": {"messages": "LOGIN|x"}})", "member 'messages'"},
        {"h.lua", "return {", "h.lua"},
        {"i.lua", "return 42", "must return a table"},
        {"j.lua", "return {gamelogin = {returns = 5}}", "member 'returns'"},
        {"k.lua", "error('no phone today')", "no phone today"},
        {"l.lua", "return {[1] = {}}", "every key must be a method name"},
    };
    skiff::test::ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string path = folder.Write(c.name, c.content).string();
        auto responder = LoadNativeResponder(path);
        // A responder that loaded has no error text to read, so the test stops here instead of
        // going on.
        ASSERT_FALSE(responder) << c.name;
        EXPECT_NE(responder.ErrorText().find(c.fault), std::string::npos) << c.name << ": " << responder.ErrorText();
        EXPECT_NE(responder.ErrorText().find(c.name), std::string::npos) << responder.ErrorText();
    }
    auto missing = LoadNativeResponder((folder / "absent.json").string());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("cannot be read"), std::string::npos);
}

TEST(NativeActivityHost, DeliversDueMessagesToTheNamedObjectInOrder) {
    // Each frame lasts 0.25 s, which the delays below are measured against.
    skiff::testing::Harness harness(0.25f);
    // The late message is listed first to show that delivery follows the due time and not the
    // order in the file. No object is called "Nobody", so that message has no receiver and must
    // not hold up the others.
    auto responder = ParseJsonResponder(R"({"go": {"messages": [{"text": "late", "after": 1},
        {"text": "first"}, {"text": "elsewhere", "object": "Nobody"}]}})",
                                        "r.json");
    ASSERT_TRUE(responder);
    auto activity = std::make_shared<DesktopNativeActivity>(std::move(responder).Value());
    // The host and the test share the activity, because the test goes on calling it directly.
    harness.GetApp().Extension<NativeActivityHost>().SetActivity(activity);
    Receiver& receiver = harness.GetWorld().CreateObject("KOLTAGAMESDK").AddComponent<Receiver>();
    activity->Call("go", {});
    harness.RunFrames(1);
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"OnMessage:first"}));
    harness.RunFrames(2); // 0.5 s later: not yet
    EXPECT_EQ(receiver.received.size(), 1u);
    // Six frames have now run, 1.5 s in all, which is past the delay of 1 s.
    harness.RunFrames(3);
    EXPECT_EQ(receiver.received, (std::vector<std::string>{"OnMessage:first", "OnMessage:late"}));
}

} // namespace
} // namespace skiff::engine
