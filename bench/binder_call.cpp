// A bound instance method with two number arguments, called 1,000,000 times from a Lua loop, against the
// floor of a raw lua_CFunction doing the same work on the same kind of userdata, also from a Lua loop.
// ratio = binder ns per call / raw ns per call.
#include "BenchRatio.h"
#include "engine/lua/Binder.h"
#include "engine/lua/LuaState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>
#include <string_view>

namespace {

using skiff::engine::lua::Binder;
using skiff::engine::lua::LuaState;

constexpr int CALLS = 1'000'000;

struct Accumulator {
    double total = 0;
    double Add(double a, double b) {
        total += a + b;
        return total;
    }
};

// The floor: no type checks, no overloads, no handle checks; the pointer sits in the userdata.
int RawAdd(lua_State* L) {
    auto* accumulator = *static_cast<Accumulator**>(lua_touserdata(L, 1));
    lua_pushnumber(L, accumulator->Add(lua_tonumber(L, 2), lua_tonumber(L, 3)));
    return 1;
}

void PushRawAccumulator(lua_State* L, Accumulator* accumulator) {
    *static_cast<Accumulator**>(lua_newuserdata(L, sizeof(Accumulator*))) = accumulator;
    lua_createtable(L, 0, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, RawAdd);
    lua_setfield(L, -2, "Add");
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
}

void Check(bool ok, std::string_view what) {
    if (!ok) {
        std::cerr << "binder_call: " << what << "\n";
        std::abort();
    }
}

void BinderCallVersusRawCFunction(benchmark::State& state) {
    LuaState lua;
    Binder binder(lua);
    binder.Class<Accumulator>("Accumulator").Constructor<>().Method("Add", &Accumulator::Add);
    lua_State* L = lua.Raw();

    Accumulator rawAccumulator;
    PushRawAccumulator(L, &rawAccumulator);
    lua_setglobal(L, "rawObject");
    Check(lua.RunChunk("boundObject = Accumulator.New()\n"
                       "function runBound(n) local o = boundObject for i = 1, n do o:Add(i, 2) end end\n"
                       "function runRaw(n) local o = rawObject for i = 1, n do o:Add(i, 2) end end",
                       "=bench")
              .Ok(),
          "set-up chunk failed");
    auto runBound = lua.GetFunction("runBound");
    auto runRaw = lua.GetFunction("runRaw");

    skiff::bench::MeasureRatio(
        state, CALLS, [&] { Check(runBound.Call(CALLS).Called(), "bound loop failed"); },
        [&] { Check(runRaw.Call(CALLS).Called(), "raw loop failed"); });
    benchmark::DoNotOptimize(rawAccumulator.total);
}
BENCHMARK(BinderCallVersusRawCFunction)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
