// Calling the script function "network.onmessage" with a 64-byte message body, per call, against the same
// call made with the raw Lua C API (look the path up, push the bytes, pcall) in the same program: first
// the host's own call, Util.CallLuaFunction with a byte buffer through the Lua manager of the facade, then
// the engine layer's forms beneath it. ratio = host ns per call / raw ns per call.
#include "BenchRatio.h"
#include "engine/assembly/GameApp.h"
#include "engine/io/Log.h"
#include "engine/lua/LuaState.h"
#include "engine/object/World.h"
#include "host/core/AppFacade.h"
#include "host/scripting/LuaByteBuffer.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/services/Util.h"
#include "host/startup/HostComponents.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <span>
#include <string_view>
#include <vector>

namespace {

using skiff::engine::lua::LuaState;

constexpr int CALLS = 100'000;

void Check(bool ok, std::string_view what) {
    if (!ok) {
        std::cerr << "script_call: " << what << "\n";
        std::abort();
    }
}

std::vector<uint8_t> MessageBody() {
    std::vector<uint8_t> body(64);
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 37);
    return body;
}

void SetUp(LuaState& lua) {
    Check(lua.RunChunk("received = 0\n"
                       "network = {}\n"
                       "function network.onmessage(bytes) received = received + #bytes end",
                       "=bench")
              .Ok(),
          "set-up chunk failed");
}

// The raw C API form of one call by name.
void RawCall(lua_State* L, const std::vector<uint8_t>& body) {
    lua_getglobal(L, "network");
    lua_getfield(L, -1, "onmessage");
    if (lua_isfunction(L, -1)) {
        lua_pushlstring(L, reinterpret_cast<const char*>(body.data()), body.size());
        if (lua_pcall(L, 1, 0, 0) != 0) lua_pop(L, 1);
        lua_pop(L, 1);
    } else {
        lua_pop(L, 2);
    }
}

// What the network manager does for every message: Util.CallLuaFunction("network.onmessage", buffer),
// which finds the Lua manager through the facade and the function by its dotted name at every call.
void UtilCallLuaFunctionVersusRawApi(benchmark::State& state) {
    skiff::engine::GameApp app;
    skiff::host::RegisterHostComponents(app.GetWorld().Registry());
    skiff::host::AppFacade& facade = skiff::host::AppFacade::Instance();
    if (facade.GetManager<skiff::host::LuaGameMgr>() == nullptr) {
        // The start-up chain without the application's built-in screens: its complaints stay off the
        // benchmark's output; the managers join as usual.
        skiff::engine::QuietStandardError quiet;
        facade.Startup(app.GetWorld().CreateObject("Main"));
    }
    auto* manager = facade.GetManager<skiff::host::LuaGameMgr>();
    Check(manager != nullptr && manager->State() != nullptr, "no Lua manager");
    LuaState& lua = *manager->State();
    SetUp(lua);
    const std::vector<uint8_t> body = MessageBody();
    const skiff::host::LuaByteBuffer buffer(body);
    lua_State* L = lua.Raw();
    skiff::bench::MeasureRatio(
        state, CALLS,
        [&] {
            for (int i = 0; i < CALLS; ++i) skiff::host::Util::CallLuaFunction("network.onmessage", buffer);
        },
        [&] {
            for (int i = 0; i < CALLS; ++i) RawCall(L, body);
        });
    lua_getglobal(L, "received");
    Check(lua_tonumber(L, -1) > 0, "no message reached the script");
    lua_pop(L, 1);
}
BENCHMARK(UtilCallLuaFunctionVersusRawApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// CallFunction by dotted path: what the host's call-by-name helpers do for every network message.
void CallFunctionByPathVersusRawApi(benchmark::State& state) {
    LuaState lua;
    SetUp(lua);
    const std::vector<uint8_t> body = MessageBody();
    const std::span<const uint8_t> bytes(body);
    lua_State* L = lua.Raw();
    skiff::bench::MeasureRatio(
        state, CALLS,
        [&] {
            for (int i = 0; i < CALLS; ++i) Check(lua.CallFunction("network.onmessage", bytes).Called(), "call failed");
        },
        [&] {
            for (int i = 0; i < CALLS; ++i) RawCall(L, body);
        });
}
BENCHMARK(CallFunctionByPathVersusRawApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Look-up into a ScriptFunction, call, release: the form of a holder that asks for the handle each time.
void GetFunctionCallReleaseVersusRawApi(benchmark::State& state) {
    LuaState lua;
    SetUp(lua);
    const std::vector<uint8_t> body = MessageBody();
    lua_State* L = lua.Raw();
    skiff::bench::MeasureRatio(
        state, CALLS,
        [&] {
            for (int i = 0; i < CALLS; ++i) {
                auto function = lua.GetFunction("network.onmessage");
                Check(function.Call(body).Called(), "call failed");
                function.Release();
            }
        },
        [&] {
            for (int i = 0; i < CALLS; ++i) RawCall(L, body);
        });
}
BENCHMARK(GetFunctionCallReleaseVersusRawApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// A ScriptFunction kept by its holder (a listener's callback) called each time.
void HeldScriptFunctionVersusRawApi(benchmark::State& state) {
    LuaState lua;
    SetUp(lua);
    const std::vector<uint8_t> body = MessageBody();
    lua_State* L = lua.Raw();
    auto function = lua.GetFunction("network.onmessage");
    skiff::bench::MeasureRatio(
        state, CALLS,
        [&] {
            for (int i = 0; i < CALLS; ++i) Check(function.Call(body).Called(), "call failed");
        },
        [&] {
            for (int i = 0; i < CALLS; ++i) RawCall(L, body);
        });
}
BENCHMARK(HeldScriptFunctionVersusRawApi)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
