-- The animated parts of the demo's screen: a rolling score, a coin spun from a sprite sheet, a sparkle
-- played frame by frame, a line that types itself, a figure patrolling the bottom edge, and the fountain
-- of sparks the bonus brings. Each builder takes the canvas and places its element in design units from
-- the screen's centre.
local ui = require("demo.ui")

local showcase = {}
local assets = MgrUtil.GetAssetGameMgr()

-- The score: a rolling number in a one-cell window, rolled to each new total.
function showcase.score(context, canvas)
    ui.label("ScoreLabel", canvas, "Score", -270, -310, 100, 60, 24)
    local widget = ui.picture("Score", canvas, "UI/Demo/panel.png", -140, -310, 140, 60)
    local scroll = widget:AddComponent("ScrollView")
    scroll.inertia = false
    local viewport = ui.box("Viewport", widget, 0, 0, 140, 60)
    viewport:AddComponent("RectMask2D")
    local strip = ui.box("Content", viewport, 0, 0, 140, 60)
    scroll.content = strip.rectTransform
    local cell, render = ui.label("Render", strip, "", 0, 0, 140, 60, 32)
    render.color = Color.New(1, 0.85, 0.3, 1)
    cell:SetActive(false)
    strip:AddComponent("UILayoutVertical").cellHeight = 60
    local number = widget:AddComponent("UIScrollNumber")
    number.count = 8
    number.time = 0.8
    showcase.number = number
    showcase.total = 0
end

-- Adds `points` to the score and rolls the number to the new total; `done` runs when it stops.
function showcase.addScore(points, done)
    showcase.total = showcase.total + points
    local total = showcase.total
    showcase.number:Play(tostring(total), function()
        showcase.shownScore = total
        if done then done(total) end
    end)
end

-- A coin spinning through the eight frames of one row of a sprite sheet.
function showcase.coin(context, canvas)
    local object = ui.box("Coin", canvas, 20, -310, 64, 64)
    object:AddComponent("RawImage")
    local animation = object:AddComponent("UIImageAnimation")
    animation.texture = assets:LoadTexture("UI/Demo/coin_sheet.png")
    animation.hCount = 8
    animation.vCount = 1
    -- A turn takes 1.6 seconds, longer than the second between the demo's two captures, so they never
    -- show the same frame.
    animation.fps = 5
    showcase.coinAnimation = animation
end

-- A sparkle played from a list of frames, over and over.
function showcase.sparkle(context, canvas)
    local object = ui.box("Sparkle", canvas, 110, -310, 64, 64)
    object:AddComponent("Image")
    local frames = {}
    for frame = 0, 5 do frames[#frames + 1] = assets:LoadSprite("UI/Demo/Sparkle/sparkle" .. frame .. ".png") end
    local animation = object:AddComponent("UISpriteAnimation")
    animation.fps = 4 -- 1.5 seconds a cycle, longer than a second as for the coin
    animation.isLoop = true
    animation.sprites = frames
end

-- "Playing..." whose dots appear one by one.
function showcase.typing(context, canvas)
    local object, label = ui.label("Playing", canvas, "Playing...", 40, -490, 200, 50, 24)
    label.alignment = 3 -- middle left
    local animation = object:AddComponent("UITextAnimation")
    animation.count = 3
    animation.time = 0.25
end

-- A figure walking back and forth along the bottom edge, turned by its path to face each leg.
function showcase.walker(context, canvas)
    local template = assets:LoadAsset("Views/walker.prefab")
    -- The template holds its frames, one row of four per facing (down, left, right, up), and its path.
    local walker = ScreenObject.Instantiate(template, canvas)
    showcase.walkerObject = walker
end

-- Sparks rising from a point for as long as the screen shows: the particle effect restarts every cycle.
function showcase.fountain(canvas, x, y)
    local template = assets:LoadAsset("Views/fountain.prefab")
    local fountain = ScreenObject.Instantiate(template, canvas)
    fountain.rectTransform.anchoredPosition = Vector2.New(x, y)
    showcase.fountainObject = fountain
end

return showcase
