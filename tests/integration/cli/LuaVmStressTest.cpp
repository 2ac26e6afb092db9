// The Lua VM under a plain workload that once made an older LuaJIT hang with its memory climbing: a
// serializer walking random nested tables with `pairs` and sorting the pieces with `table.sort`, with the
// JIT on and no host calls. Each run is a child `skiff script`, killed when it outlives a generous time
// or grows past a memory bound, so a hang fails the test instead of stalling CI.
#include "support/ScratchFolder.h"
#include "support/SkiffProcess.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr const char* SERIALIZER = R"LUA(
local seed, rounds = tonumber(arg_seed), tonumber(arg_rounds)
assert(jit and jit.status(), "the JIT is on")
math.randomseed(seed)

local function randomKey(depth)
    local pick = math.random(4)
    if pick == 1 then return math.random(1, 40) end
    if pick == 2 then return math.random() * 1000 end
    if pick == 3 then return "k" .. math.random(1, 200) end
    return string.rep(string.char(96 + math.random(26)), math.random(1, 6)) .. depth
end

local function randomValue(depth)
    local pick = math.random(depth > 4 and 4 or 6)
    if pick == 1 then return math.random(-1e6, 1e6) end
    if pick == 2 then return math.random() end
    if pick == 3 then return "v" .. math.random(1, 1e5) end
    if pick == 4 then return math.random(2) == 1 end
    local t = {}
    for _ = 1, math.random(0, 12) do t[randomKey(depth)] = randomValue(depth + 1) end
    for i = 1, math.random(0, 8) do t[i] = randomValue(depth + 1) end
    return t
end

local function order(a, b)
    local ta, tb = type(a), type(b)
    if ta ~= tb then return ta < tb end
    return a < b
end

local serialize
local function literal(value)
    local kind = type(value)
    if kind == "string" then return string.format("%q", value) end
    if kind == "number" then return string.format("%.17g", value) end
    if kind == "boolean" then return tostring(value) end
    return serialize(value)
end

serialize = function(t)
    local keys = {}
    for key in pairs(t) do keys[#keys + 1] = key end
    table.sort(keys, order)
    local pieces = {}
    for _, key in ipairs(keys) do pieces[#pieces + 1] = "[" .. literal(key) .. "]=" .. literal(t[key]) end
    table.sort(pieces)
    return "{" .. table.concat(pieces, ",") .. "}"
end

local peak = 0
for round = 1, rounds do
    local data = {}
    for i = 1, 20 do data[i] = randomValue(1) end
    local text = serialize(data)
    local again = serialize(assert(loadstring("return " .. text))())
    assert(again == text, "round " .. round .. ": the serializer does not round-trip")
    local kilobytes = collectgarbage("count")
    if kilobytes > peak then peak = kilobytes end
    assert(kilobytes < 512 * 1024, "round " .. round .. ": the Lua heap grew past 512 MB")
end
print(string.format("stress done: seed %d, %d rounds, peak heap %.0f KB", seed, rounds, peak))
)LUA";

TEST(LuaVmStress, TheSerializerWorkloadFinishesWithinItsBoundsOnEverySeed) {
    skiff::test::ScratchFolder folder;
    for (int seed = 1; seed <= 5; ++seed) {
        std::string script = "arg_seed, arg_rounds = " + std::to_string(seed * 7919) + ", 150\n" + SERIALIZER;
        auto file = folder.Write("stress" + std::to_string(seed) + ".lua", script);
        // Limits far above what the work needs (a few seconds and a few hundred MB under the sanitizers),
        // so only a runaway VM reaches them.
        auto run =
            skiff::test::RunSkiffBounded({"script", file.string(), "--seconds", "100"}, {100.0, size_t{3} << 30});
        ASSERT_EQ(run.exceeded, "") << "seed " << seed << " ran out of " << run.exceeded << ":\n" << run.outcome.output;
        ASSERT_EQ(run.outcome.status, 0) << run.outcome.output;
        EXPECT_NE(run.outcome.output.find("stress done: seed " + std::to_string(seed * 7919) + ", 150 rounds"),
                  std::string::npos)
            << run.outcome.output;
    }
}

} // namespace
