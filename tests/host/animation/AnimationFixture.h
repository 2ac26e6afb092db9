#pragma once
// A UI root on a manual clock with a live Lua state holding the host's bindings, for the animation
// component tests: objects with a rectangle under the canvas, script globals, and a call log that script
// callbacks write to.

#include "engine/io/Log.h"
#include "engine/lua/Convert.h"
#include "engine/lua/LuaState.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "host/scripting/bindings/HostBindings.h"
#include "support/Harness.h"
#include "support/ScriptProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace skiff::host {

class AnimationFixture : public ::testing::Test, public test::ScriptProbe {
protected:
    AnimationFixture() {
        RegisterHostBindings(lua);
        root = &world.CreateObject("UIRoot", nullptr, engine::TransformKind::Rect);
        root->AddComponent<engine::Canvas>();
        Run("calls = {}\nfunction note(text) calls[#calls + 1] = tostring(text) end\n");
    }

    engine::ScreenObject& Box(const std::string& name, engine::ScreenObject* parent = nullptr) {
        return world.CreateObject(name, parent != nullptr ? parent : root, engine::TransformKind::Rect);
    }

    engine::lua::LuaState& ProbedState() override { return lua; }
    // ::testing::Test has a Run of its own.
    using test::ScriptProbe::Run;
    // One frame of the given length.
    void Step(float seconds) {
        harness.GetClock().SetFixedStep(seconds);
        harness.RunFrames(1);
    }

    engine::LogCapture log;
    testing::Harness harness{0.125f};
    engine::World& world = harness.GetWorld();
    engine::lua::LuaState lua;
    engine::ScreenObject* root = nullptr;
};

} // namespace skiff::host
