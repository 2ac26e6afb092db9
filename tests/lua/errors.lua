-- Bad scripts: endless recursion (in Lua and through the host), wrong types, a kept destroyed object,
-- and faults in per-frame callbacks. Each is a Lua error with a clear message and the host runs on.
local check = require("lib.check")

local function forever(n) return 1 + forever(n + 1) end
check.fails(function() forever(1) end, "stack overflow", "Lua recursion without end")

function throughHost() Util.CallLuaFunction("throughHost") end
check.fails(throughHost, "stack overflow", "recursion through the host without end")

check.fails(function() Util.Int({}) end, "invalid arguments to method: Util.Int")
check.fails(function() Util.StrInsert(99, "ab", "x") end, "StrInsert: index 99 is past the end of the text",
    "a host exception becomes an error")
check.fails(function() GameConfig.Add() end, "invalid arguments to method: GameConfig.Add")
check.fails(function() ScreenObject.New() end, "invalid arguments to method: ScreenObject.New")
check.fails(function() Tweens.Move(nil, Vector3.New(), 1) end, "invalid arguments to method: Tweens.Move")

local kept = ScreenObject.New("Kept")
local keptText = ScreenObject.New("Label", kept, true):AddComponent("Text")
ScreenObject.Destroy(kept)

local frames = 0
function Update() frames = frames + 1 error("a fault in every frame") end

update = check.frames({
    function()
        check.fails(function() keptText.text = "late" end, "attempt to use a destroyed Text", "a kept component")
        check.fails(function() Util.Child(kept, "Label") end, "attempt to use a destroyed ScreenObject", "a kept object")
        return frames >= 3
    end,
    function()
        Update = nil
        check.truthy(frames >= 3, "the per-frame driver kept calling after the faults")
        return true
    end,
})
