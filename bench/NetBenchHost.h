#pragma once
// What the network benchmarks run on: an app on a fixed step (the frame loop unthrottled) with the host's
// managers added by the start-up chain, the Lua state holding `script`, and the network manager
// initialised. Benchmarks of one program share it (the facade lives for the process).

#include "engine/assembly/GameApp.h"
#include "engine/io/Log.h"
#include "engine/lua/LuaState.h"
#include "engine/object/World.h"
#include "host/boot/MainGameMgr.h"
#include "host/core/AppFacade.h"
#include "host/net/NetGameMgr.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/startup/HostComponents.h"

#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

namespace skiff::bench {

inline void Require(bool ok, std::string_view what) {
    if (!ok) {
        std::cerr << "network benchmark: " << what << "\n";
        std::abort();
    }
}

struct NetBenchHost {
    explicit NetBenchHost(std::string_view script) {
        app.GetClock().SetFixedStep(1.0f / 30.0f);
        host::RegisterHostComponents(app.GetWorld().Registry());
        host::AppFacade& facade = host::AppFacade::Instance();
        // The start-up chain without the application's built-in screens: its complaints stay off the
        // benchmark's output; the managers join as usual.
        {
            engine::QuietStandardError quiet;
            facade.Startup(app.GetWorld().CreateObject("Main"));
            facade.RemoveManager<host::MainGameMgr>();
        }
        auto* lua = facade.GetManager<host::LuaGameMgr>();
        Require(lua != nullptr && lua->State() != nullptr, "no Lua manager");
        state = lua->State();
        Require(state->RunChunk(script, "=bench").Ok(), "the benchmark's script does not run");
        net = facade.GetManager<host::NetGameMgr>();
        Require(net != nullptr, "no network manager");
        net->Initialize();
        app.Frame();
    }

    double Global(const char* name) {
        lua_State* L = state->Raw();
        lua_getglobal(L, name);
        double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }

    engine::GameApp app;
    engine::lua::LuaState* state = nullptr;
    host::NetGameMgr* net = nullptr;
};

} // namespace skiff::bench
