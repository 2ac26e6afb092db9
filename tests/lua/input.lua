-- Input injected from a script drives a screen: a tap clicks a LuaListener, a drag moves a slider, typed
-- text fills an input field, a toggle flips, the back key is seen for one frame, and focus changes reach
-- the main script's pause and resume.
local check = require("lib.check")

local canvas = ScreenObject.New("InputCanvas", nil, true)
canvas:AddComponent("Canvas").sortingOrder = 100
canvas:AddComponent("GraphicRaycaster")
local scale = canvas:GetComponent("Canvas").scaleFactor

-- A box centred `y` design units above the screen's centre, returned with its screen centre in pixels.
local function box(name, y, width, height)
    local object = ScreenObject.New(name, canvas)
    object:AddComponent("Image")
    object.rectTransform.sizeDelta = Vector2.New(width, height)
    object.rectTransform.anchoredPosition = Vector2.New(0, y)
    return object
end
local centreX, centreY = 360, 640

local button = box("Button", 0, 200, 80)
local slider = box("Slider", 200, 400, 40):AddComponent("Slider")
local field = box("Field", -200, 300, 60):AddComponent("InputField")
local toggle = box("Toggle", -400, 80, 80):AddComponent("Toggle")

local clicks = {}
local listener = LuaListener.Get(button, "hello")
listener.openClickSound = false
listener.onClick = function(object, data, event)
    clicks[#clicks + 1] = object.name .. " " .. data .. " " .. event.clickCount
end
local texts = {}
field:AddValueChangedListener(function(text) texts[#texts + 1] = text end)

paused = {}
function pause() paused[#paused + 1] = "pause" end
function resume() paused[#paused + 1] = "resume" end

check.fails(function() SkiffInput.Tap(-1, 5) end, "SkiffInput.Tap: (-1.000000, 5.000000) is outside the")
check.fails(function() SkiffInput.Key("space") end, "SkiffInput.Key: unknown key 'space'")

local sliderY = centreY + 200 * scale
update = check.frames({
    function()
        SkiffInput.Tap(centreX, centreY)
        return true
    end,
    function()
        check.eq(table.concat(clicks, ","), "Button hello 1", "the tap clicked the button")
        -- Slider: from its left end (x 360 - 200 * scale) to three quarters along.
        SkiffInput.Press(centreX - 200 * scale, sliderY)
        return true
    end,
    function()
        check.near(slider.value, 0, "pressed at the left end", 1e-3)
        SkiffInput.Move(centreX + 100 * scale, sliderY)
        SkiffInput.Release(centreX + 100 * scale, sliderY)
        return true
    end,
    function()
        check.near(slider.value, 0.75, "followed the drag", 1e-3)
        SkiffInput.Tap(centreX, centreY - 200 * scale)
        SkiffInput.Text("skiff")
        SkiffInput.Key("backspace")
        return true
    end,
    function()
        check.eq(field.text, "skif", "typed into the field")
        check.eq(table.concat(texts, ","), "skiff,skif", "every change reported")
        check.truthy(field.isFocused, "still editing")
        SkiffInput.Tap(centreX, centreY - 400 * scale)
        SkiffInput.Key("escape")
        return true
    end,
    function()
        check.truthy(not field.isFocused, "a press elsewhere ended the edit")
        check.eq(toggle.isOn, false, "the toggle flipped")
        check.truthy(SkiffInput.BackKeyPressed, "the back key this frame")
        check.truthy(SkiffInput.GetKeyDown("Escape"), "and as a key")
        SkiffInput.Focus(false)
        SkiffInput.Focus(false)
        return true
    end,
    function()
        check.truthy(not SkiffInput.BackKeyPressed, "only for one frame")
        SkiffInput.Focus(true)
        return true
    end,
    function()
        check.eq(table.concat(paused, ","), "pause,resume", "focus reaches pause and resume, once per change")
        return true
    end,
})
