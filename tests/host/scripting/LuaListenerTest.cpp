// The script listener's click sound, through the facade's audio manager (a recording stand-in here, as
// the audio manager registers under its class name), and its life from host code.
#include "ScriptHost.h"

#include "engine/object/Transform.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/scripting/LuaListener.h"
#include "host/services/ButtonClickSound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::host::testing {
namespace {

// A recording stand-in of the audio manager, registered under its name; records the click sounds it is
// asked to play.
class AudioGameMgr : public engine::Component, public ButtonClickSound {
    SKIFF_COMPONENT(AudioGameMgr)
public:
    void PlayButClickSound(const std::string& path) override {
        played.push_back(path);
        engine::Log::Info("click sound '" + path + "'");
    }
    std::vector<std::string> played;
};

class LuaListenerTest : public ScriptHostTest {
protected:
    void SetUp() override {
        Launch();
        StartWithScript("function main() end\n"
                        "button = ScreenObject.New('Button')\n"
                        "listener = LuaListener.Get(button, 'payload')\n");
        listener = engine::lua::Param<LuaListener*>::Get(Stack(), PushGlobal("listener"));
        lua_pop(State().Raw(), 1);
        ASSERT_NE(listener, nullptr);
    }
    engine::lua::StackView Stack() const { return engine::lua::StackView{State().Raw(), State().Core()}; }
    int PushGlobal(const char* name) const {
        lua_getglobal(State().Raw(), name);
        return lua_gettop(State().Raw());
    }

    LuaListener* listener = nullptr;
};

TEST_F(LuaListenerTest, TheClickSoundPlaysBeforeOnClickAndOnlyWithOnClick) {
    AudioGameMgr* audio = AppFacade::Instance().AddManager<AudioGameMgr>();
    ASSERT_EQ(ButtonClickSound::Find(), audio);

    listener->OnPointerClick({});
    EXPECT_TRUE(audio->played.empty()) << "no onClick: no sound either";

    Run("listener.onClick = function(object, data) Util.LogWarning('clicked ' .. object.name .. ' ' .. data) end");
    listener->OnPointerClick({});
    ASSERT_EQ(audio->played, std::vector<std::string>{""}) << "an empty path asks for the default click sound";
    auto lines = log.Lines();
    size_t sound = 0, click = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].message == "click sound ''") sound = i;
        if (lines[i].message == "clicked Button payload") click = i;
    }
    EXPECT_GT(click, sound) << "the sound comes first";

    Run("listener.clickSound = 'Audio/Sound/ui_1001.mp3'");
    listener->OnPointerClick({});
    Run("listener.openClickSound = false");
    listener->OnPointerClick({});
    EXPECT_EQ(audio->played, (std::vector<std::string>{"", "Audio/Sound/ui_1001.mp3"}));
    EXPECT_EQ(log.Count("clicked Button payload"), 3u);
}

TEST_F(LuaListenerTest, WithoutAnAudioManagerAClickStillCallsOnClick) {
    // The start-up chain registers the real audio manager; this case runs without one.
    AppFacade::Instance().RemoveManager(ButtonClickSound::MANAGER_NAME);
    EXPECT_EQ(ButtonClickSound::Find(), nullptr);
    Run("listener.onClick = function() Util.LogWarning('clicked') end");
    listener->OnPointerClick({});
    EXPECT_EQ(log.Count("clicked"), 1u);
}

TEST_F(LuaListenerTest, DestructionCallsOnDestroyOnceAndReleasesTheFunctions) {
    // The weak table sees whether anything but the listener still holds the three functions.
    Run("held = setmetatable({}, {__mode = 'k'})\n"
        "listener.onDestroy = function(data) Util.LogWarning('destroyed with ' .. data) end\n"
        "listener.onStart = function() end\n"
        "listener.onClick = function() end\n"
        "held[listener.onDestroy] = true; held[listener.onStart] = true; held[listener.onClick] = true\n"
        "collectgarbage()");
    EXPECT_EQ(Eval("select('#', next(held)) > 0 and 'held' or 'empty'"), "held");
    // Host code reaches the same listener through any component of the object.
    EXPECT_EQ(LuaListener::Get(&listener->GetTransform()), listener);

    mApplication->GetApp().GetWorld().Destroy(listener->GetScreenObject());
    RunFrames(2);
    EXPECT_EQ(log.Count("destroyed with payload"), 1u) << "onDestroy once, with the data";
    Run("collectgarbage(); collectgarbage()");
    EXPECT_EQ(Eval("next(held) == nil and 'empty' or 'held'"), "empty") << "every function was released";
    EXPECT_EQ(ErrorOf("return listener.onDestroy"), "attempt to use a destroyed LuaListener");
}

} // namespace
} // namespace skiff::host::testing
