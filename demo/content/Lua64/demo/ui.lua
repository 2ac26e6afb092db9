-- Small builders of screen objects for the demo's screens: boxes, pictures, labels and buttons placed in
-- design units from the centre of their parent, and the conversion to the screen pixels a tap needs.
local ui = {}

local assets = MgrUtil.GetAssetGameMgr()

-- Called whenever the screen answers a touch (the automatic player listens); nothing by default.
function ui.touched() end

function ui.box(name, parent, x, y, width, height)
    local object = ScreenObject.New(name, parent, true)
    local rect = object.rectTransform
    rect.sizeDelta = Vector2.New(width, height)
    rect.anchoredPosition = Vector2.New(x, y)
    return object
end

function ui.picture(name, parent, path, x, y, width, height)
    local object = ui.box(name, parent, x, y, width, height)
    local image = object:AddComponent("Image")
    image.sprite = assets:LoadSprite(path)
    return object, image
end

function ui.label(name, parent, text, x, y, width, height, size)
    local object = ui.box(name, parent, x, y, width, height)
    local label = object:AddComponent("Text")
    label.text = text
    label.fontSize = size or 28
    label.color = Color.New(1, 1, 1, 1)
    label.alignment = 4 -- middle centre
    return object, label
end

-- A button: a picture with a centred caption; `onClick` runs on a click, after the click sound.
function ui.button(name, parent, caption, x, y, width, onClick)
    local object = ui.picture(name, parent, "UI/Demo/button.png", x, y, width, 80)
    local _, label = ui.label("Caption", object, caption, 0, 0, width, 80, 26)
    local listener = LuaListener.Get(object, name)
    listener.openClickSound = false
    listener.onClick = function()
        ui.touched()
        MgrUtil.GetAudioGameMgr():PlaySound("Audio/Sound/click.wav", 1)
        onClick()
    end
    return object, label
end

-- The screen pixel (from the bottom-left corner) of a design point relative to the screen's centre.
function ui.screenPoint(scale, x, y)
    return SkiffApp.screenWidth / 2 + x * scale, SkiffApp.screenHeight / 2 + y * scale
end

return ui
