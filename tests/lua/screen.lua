-- The drawn frame seen from scripts: a red image read back through SkiffScreen, captures under the data
-- folder only, and UIDebug.DrawBounds taking a bounds table.
local check = require("lib.check")

local ui = ScreenObject.New("Canvas", nil, true)
ui:AddComponent("Canvas")
local panel = ScreenObject.New("Panel", ui, true)
local image = panel:AddComponent("Image")
image.color = Color.New(1, 0, 0, 1)
panel.transform.anchorMin = Vector2.New(0, 0)
panel.transform.anchorMax = Vector2.New(1, 1)
panel.transform.sizeDelta = Vector2.New(0, 0)

update = check.frames({
    function() return true end,
    function()
        check.truthy(SkiffScreen.isDrawing, "the host draws headless")
        local pixel = SkiffScreen.ReadPixel(10, 10)
        check.near(pixel.r, 1, "red channel", 0.02)
        check.near(pixel.g, 0, "green channel", 0.02)
        check.eq(SkiffScreen.ReadPixel(-1, 0), nil, "outside the frame")
        check.truthy(SkiffScreen.drawCalls >= 1, "at least one draw call")
        check.truthy(SkiffScreen.Capture("shots/screen.png"), "a capture under the data folder")
        check.eq(SkiffScreen.Capture("../escape.png"), false, "a capture outside the data folder is refused")
        check.eq(SkiffScreen.Capture("/tmp/absolute.png"), false, "an absolute capture path is refused")
        UIDebug.DrawBounds({center = Vector3.New(10, 10, 0), extents = Vector3.New(5, 5, 0)})
        UIDebug.DrawBounds({center = Vector3.New(10, 10, 0), size = Vector3.New(4, 4, 0)})
        check.fails(function() UIDebug.DrawBounds(3) end, "invalid arguments to method: UIDebug.DrawBounds")
        return true
    end,
})
