// The SDK bridge in a whole host: one instance, native messages split for "sdkmgr.message", the default
// implementation's answers, and the Android implementation over the desktop stand-in with scripted
// replies (calls, later messages, failures, the streaming-assets path of "loadAsset").
#include "SdkHost.h"

#include "engine/device/DesktopNativeActivity.h"
#include "engine/input/InputEvents.h"
#include "engine/input/NativeActivityHost.h"
#include "engine/io/Paths.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/net/NetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/scripting/LuaLoader.h"
#include "host/sdk/Androidkoltasdk.h"
#include "host/sdk/Defaultkoltasdk.h"
#include "host/sdk/KOLTAGAMESDK.h"

#include <gtest/gtest.h>

namespace skiff::host::testing {
namespace {

// Drives the bridge object from both sides: scripts call it through Run, and what it passes to
// scripts is read back through Messages. The plain fixture launches without a native activity, so
// answers come from the host itself. AndroidBridgeTest attaches a scripted activity before the
// first frame, because the launch already fetches the bridge. Return values come back within the
// call, while scripted messages are looked for after frames have been run.
class NativeBridgeTest : public SdkHostTest {};

TEST_F(NativeBridgeTest, GetInstanceMakesOneBridgeObject) {
    Launch();
    // The boot manager's wake-up and the script loader have fetched it already.
    engine::ScreenObject* made = App().GetWorld().Find("KOLTAGAMESDK");
    ASSERT_NE(made, nullptr);
    KOLTAGAMESDK& first = KOLTAGAMESDK::GetInstance();
    EXPECT_EQ(&first.GetScreenObject(), made);
    EXPECT_EQ(AppFacade::Instance().GetManager<LuaGameMgr>()->luaLoader->Adapter.Get(), &first);
    KOLTAGAMESDK& second = KOLTAGAMESDK::GetInstance();
    EXPECT_EQ(&first, &second);
    // The whole tree under each root is walked and every name match adds one. Find returns a
    // single object, so on its own it would not reveal a duplicate.
    int objects = 0;
    for (engine::ScreenObject* root : App().GetWorld().Roots())
        root->VisitTree([&](engine::ScreenObject& object) { objects += object.Name() == "KOLTAGAMESDK"; });
    EXPECT_EQ(objects, 1);
    // Equal C++ addresses say nothing about how two Lua handles compare, so identity is checked
    // from the script side as well.
    Run("assert(KOLTAGAMESDK.GetInstance() == KOLTAGAMESDK.GetInstance())");
    // Without a native activity the host-side answers are used.
    EXPECT_NE(dynamic_cast<Defaultkoltasdk*>(first.sdkplugins.get()), nullptr);
}

TEST_F(NativeBridgeTest, TheLaunchStartsTheAnalytics) {
    Launch();
    // The host is launched with mRoot as its folder, so the analytics file of this run lies under
    // it and holds nothing from another case.
    const std::string events = mRoot.Read("data/analytics.jsonl");
    EXPECT_NE(events.find(R"("event":"start")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("appId":"7E19A05D6F2B48C3A9D07E15B62F4C88","channel":"szf_div")"), std::string::npos)
        << events;
}

TEST_F(NativeBridgeTest, MessagesAreSplitAtTheBarForTheScripts) {
    Launch();
    struct Case {
        const char* message;
        const char* received;
    };
    // The first two fields are delivered and later ones are dropped: "A|b|c" arrives as name A
    // with data b. Without a bar, or with nothing after it, the data is an empty string and not
    // nil, which the recorder would have written as "nil".
    for (const Case& c : {Case{R"(LOGIN|{"uid":1})", "LOGIN\t{\"uid\":1}"}, Case{"A|b|c", "A\tb"},
                          Case{"CLOUD_NET_FAILED", "CLOUD_NET_FAILED\t"}, Case{"EMPTY|", "EMPTY\t"}}) {
        // The message is pasted into a single-quoted Lua string unescaped, so a new case must hold
        // no single quote or backslash.
        Run(std::string("KOLTAGAMESDK.GetInstance():OnMessage('") + c.message + "')");
        EXPECT_EQ(Messages().back(), c.received);
    }
    // The log keeps the message whole, including the "c" that the scripts do not receive.
    EXPECT_TRUE(log.Contains("SDK Message: A|b|c"));
}

TEST_F(NativeBridgeTest, TheDefaultImplementationAnswersFromTheHost) {
    Launch();
    skiff::test::ScratchFolder files;
    files.Write("cfg/a.txt", "packed text");
    const std::string present = (files / "cfg/a.txt").string();
    Run("sdk = KOLTAGAMESDK.GetInstance()");
    Run("assert(sdk:LoadAsset('" + present + "') == 'packed text')");
    Run("assert(sdk:LoadAssetText('" + present + "') == 'packed text')");
    // A missing file reads as nil through LoadAsset but as an empty string through LoadAssetText,
    // so LoadAsset is the call that tells a missing file from an empty one.
    Run("assert(sdk:LoadAsset('" + (files / "missing").string() + "') == nil)");
    Run("assert(sdk:LoadAssetText('" + (files / "missing").string() + "') == '')");
    Run("sdk:CopyText('copied!')");
    EXPECT_EQ(App().GetDevice().ClipboardText(), "copied!");
    // The fallback text turns an absent id into a readable mismatch instead of an access to an
    // empty optional.
    EXPECT_EQ(KOLTAGAMESDK::GetInstance().GetDeviceId().value_or("(none)"),
              AppFacade::Instance().GetManager<NetGameMgr>()->GetMacAddress());
    // The commands without a host-side answer do nothing.
    Run("sdk:Login(1); sdk:Logout(); sdk:Purchase('{}'); sdk:Upload('{}', 2); sdk:InitSDK()");
}

TEST_F(NativeBridgeTest, ADefaultHandlerOfTheOtherTypeIsAnError) {
    Defaultkoltasdk sdk;
    sdk.Initialize();
    // The handler yields a string inside the general NativeValue; the type asked of Call decides
    // below whether that is acceptable.
    sdk.mDict["number"] = [](const NativeArguments&) -> NativeValue { return std::string("text"); };
    EXPECT_EQ(sdk.Call<std::string>("number", {}), "text");
    // A handler with the wrong result type throws, whereas a name without a handler gives an empty
    // optional, so the two cases stay distinguishable.
    EXPECT_THROW(sdk.Call<engine::Bytes>("number", {}), std::runtime_error);
    EXPECT_EQ(sdk.Call<std::string>("unknown", {}), std::nullopt);
}

class AndroidBridgeTest : public SdkHostTest {
protected:
    // Parses the replies first, so a malformed script fails with the parser's own text before a
    // host is built. The activity goes in through the hook that runs ahead of the first frame, in
    // time for the bridge to choose the Android implementation.
    void LaunchWith(std::string_view replies) {
        auto responder = engine::ParseJsonResponder(replies, "replies.json");
        ASSERT_TRUE(responder) << responder.ErrorText();
        mActivity = std::make_shared<engine::DesktopNativeActivity>(std::move(responder).Value());
        Launch([this](engine::App& app) { app.Extension<engine::NativeActivityHost>().SetActivity(mActivity); });
    }
    // Kept by the fixture so that a case can read the call log after handing the activity to the
    // app.
    std::shared_ptr<engine::DesktopNativeActivity> mActivity;
};

TEST_F(AndroidBridgeTest, CommandsBecomeNamedCallsAndRepliesComeBackLater) {
    LaunchWith(R"({
        "gamelogin": {"messages": [{"text": "LOGIN|{\"uid\":1}", "after": 1.0}]},
        "gamepurchase": {"messages": ["PAY_FAILED|cancelled"]},
        "getdeviceId": {"returns": "device-42"}
    })");
    ASSERT_NE(dynamic_cast<Androidkoltasdk*>(KOLTAGAMESDK::GetInstance().sdkplugins.get()), nullptr);
    // Each method maps to a lower-case native name: Login(2) is logged as gamelogin(2). String
    // arguments appear in the log quoted, with their inner quotes escaped.
    Run("sdk = KOLTAGAMESDK.GetInstance(); sdk:Login(2); sdk:Purchase('{\"id\":5}'); sdk:Upload('u', 3)");
    Run("assert(sdk:GetDeviceId() == 'device-42')");
    EXPECT_EQ(mActivity->CallLog(), (std::vector<std::string>{"gamelogin(2)", "gamepurchase(\"{\\\"id\\\":5}\")",
                                                              "gameupload(\"u\", 3)", "getdeviceId()"}));
    RunFrames(2);
    // The purchase was requested after the login, yet its undelayed reply is the only one here,
    // since the login reply still waits for its second to pass.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"PAY_FAILED\tcancelled"}));
    RunFrames(30); // one second of the fixed step
    EXPECT_EQ(Messages().back(), "LOGIN\t{\"uid\":1}");
    EXPECT_EQ(Messages().size(), 2u);
}

// The streaming-assets folder and the slash after it are cut off before the native call, so the
// activity sees "cfg/a.txt" and not a full path.
TEST_F(AndroidBridgeTest, LoadAssetAsksForThePathInsideThePackage) {
    LaunchWith(R"({"loadAsset": {"returns": "asset bytes"}})");
    KOLTAGAMESDK& sdk = KOLTAGAMESDK::GetInstance();
    EXPECT_EQ(sdk.LoadAssetText(engine::Paths::StreamingAssetsPath() + "/cfg/a.txt"), "asset bytes");
    EXPECT_EQ(mActivity->CallLog().back(), "loadAsset(\"cfg/a.txt\")");
}

TEST_F(AndroidBridgeTest, UnscriptedLoadAssetReadsThePackagedFile) {
    // An empty script leaves every method unscripted: loadAsset then reads from the package
    // folder, and the device id has no value.
    LaunchWith("{}");
    mRoot.Write("package/cfg/b.txt", "from the package");
    KOLTAGAMESDK& sdk = KOLTAGAMESDK::GetInstance();
    EXPECT_EQ(sdk.LoadAssetText(engine::Paths::StreamingAssetsPath() + "/cfg/b.txt"), "from the package");
    EXPECT_EQ(sdk.LoadAsset(engine::Paths::StreamingAssetsPath() + "/cfg/none.txt"), std::nullopt);
    // Taken from the package folder, this path climbs out and back to the very file written above,
    // so the empty result comes from the form of the path and not from a missing file.
    EXPECT_EQ(sdk.LoadAsset("../package/cfg/b.txt"), std::nullopt);
    EXPECT_EQ(sdk.GetDeviceId(), std::nullopt);
}

TEST_F(AndroidBridgeTest, FailingMethodsAreLoggedAndGiveNothing) {
    LaunchWith(R"({"gameupload": {"fails": "no network"}, "loadAsset": {"fails": "not packed"}})");
    KOLTAGAMESDK& sdk = KOLTAGAMESDK::GetInstance();
    sdk.Upload("{}", 1);
    // The failure stays inside the bridge: the log joins the method name and the error text with a
    // newline, and the caller sees no exception.
    EXPECT_TRUE(log.Contains("Call Native Failed: gameupload\nno network"));
    EXPECT_EQ(sdk.LoadAsset("x"), std::nullopt);
    EXPECT_EQ(sdk.LoadAssetText("x"), "");
    EXPECT_TRUE(log.Contains("Call Native Failed: loadAsset\nnot packed"));
}

TEST_F(AndroidBridgeTest, EachBackKeyPressCallsExitOnce) {
    LaunchWith("{}");
    KOLTAGAMESDK::GetInstance();
    auto& input = engine::InputEvents::Of(App());
    using Type = engine::RawInputEvent::Type;
    input.Push(engine::RawInputEvent::Key(Type::KeyDown, engine::KeyCode::Escape));
    RunFrames(1);
    // The release and an unrelated key follow in later frames, so the count also covers frames in
    // which Escape is merely held, let go or replaced by another key.
    input.Push(engine::RawInputEvent::Key(Type::KeyUp, engine::KeyCode::Escape));
    input.Push(engine::RawInputEvent::Key(Type::KeyDown, engine::KeyCode::Return));
    RunFrames(3);
    const auto& calls = mActivity->CallLog();
    // Counting the one entry keeps the case independent of any other native calls in the log.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "exit()"), 1);
}

TEST_F(AndroidBridgeTest, MessagesForMissingObjectsAreDropped) {
    // The "object" field addresses the message to a named object instead of the bridge. No object
    // has this name, so nothing may reach the recorder.
    LaunchWith(R"({"gamelogout": {"messages": [{"text": "X|y", "object": "Nobody"}]}})");
    KOLTAGAMESDK::GetInstance().Logout();
    RunFrames(2);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(log.Contains("Native message for a missing object 'Nobody' dropped"));
}

} // namespace
} // namespace skiff::host::testing
