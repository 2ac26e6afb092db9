-- Calls into scripts by dotted name and the script listener: look-ups without, with one and with two dots,
-- a missing function, errors that reach the caller, Get keeping functions and replacing data, onStart at
-- the start, clicks with their arguments, and onDestroy exactly once.
local check = require("lib.check")

-- ---- The call family's script form ----
local calls = {}
function ping() calls.ping = (calls.ping or 0) + 1 end
network = { onmessage = function() calls.network = (calls.network or 0) + 1 end }
a = { b = { c = function() calls.abc = (calls.abc or 0) + 1 end } }
Util.CallLuaFunction("ping")
Util.CallLuaFunction("network.onmessage")
Util.CallLuaFunction("a.b.c")
check.eq(calls.ping, 1, "a name without a dot is a global")
check.eq(calls.network, 1, "one dot: a field of a global table")
check.eq(calls.abc, 1, "two dots: the field c of the table a.b")
network.onmessage = nil
Util.CallLuaFunction("network.onmessage")
Util.CallLuaFunction("nothere.at.all")
check.eq(calls.network, 1, "a missing function makes the call do nothing")
setmetatable(network, { __index = function() error("metamethods are not used") end })
Util.CallLuaFunction("network.onmessage")
function boom() error("kaboom") end
check.fails(function() Util.CallLuaFunction("boom") end, "kaboom", "a script error reaches the caller")

-- ---- The manager's look-up ----
local manager = AppFacade.Instance.MainObject:GetComponent("LuaGameMgr")
check.eq(manager:GetFunction("a.b.c"), a.b.c, "GetFunction gives the same function")
check.eq(manager:GetFunction("a.b.nothing"), nil, "and nil for a missing one")
check.fails(function() manager:GetFunction(12, 13) end, "invalid arguments to method: LuaGameMgr.GetFunction")

-- ---- Listeners ----
local button = ScreenObject.New("Button")
local listener = LuaListener.Get(button, { id = 1 })
local started, destroyed, clicks = {}, {}, {}
listener.onStart = function(data) started[#started + 1] = data end
listener.onClick = function(object, data, event) clicks[#clicks + 1] = { object = object, data = data, event = event } end
listener.onDestroy = function(data) destroyed[#destroyed + 1] = data end
check.eq(listener.openClickSound, true, "the click sound is on by default")
check.eq(listener.clickSound, "", "no click sound path by default")

local again = LuaListener.Get(button.transform, { id = 2 })
check.eq(again, listener, "one listener per object, found through its transform too")
check.eq(listener.data.id, 2, "Get with a value replaces data")
check.truthy(listener.onClick ~= nil and listener.onStart ~= nil, "and keeps the functions")
check.eq(LuaListener.Get(button), listener, "Get without a value")
check.eq(listener.data.id, 2, "leaves data alone")
check.eq(LuaListener.Get(nil), nil, "no object, no listener")

listener:OnPointerClick("the event")
check.eq(#clicks, 1, "one click")
check.eq(clicks[1].object, button, "onClick gets the object")
check.eq(clicks[1].data.id, 2, "the data")
check.eq(clicks[1].event, "the event", "and the event record")
listener.onClick = function() error("click fault") end
check.fails(function() listener:OnPointerClick() end, "click fault", "a click's script error reaches the caller")
listener.onClick = nil
listener:OnPointerClick()
check.eq(#clicks, 1, "without onClick a click does nothing")

local faulty = LuaListener.Get(ScreenObject.New("Faulty"))
faulty.onStart = function() error("start fault") end

update = check.frames({
    function()
        check.eq(#started, 1, "onStart once, at the start")
        check.eq(started[1].id, 2, "with the current data")
        ScreenObject.Destroy(button)
        check.eq(#destroyed, 0, "destruction waits for the end of the frame")
        return true
    end,
    function()
        check.eq(#destroyed, 1, "onDestroy once")
        check.eq(destroyed[1].id, 2, "with the current data")
        check.eq(ScreenObject.Find("Button"), nil, "the object is gone")
        return true
    end,
    function()
        check.eq(#destroyed, 1, "still once")
        check.eq(#started, 1, "and onStart never again")
        return true
    end,
})
