-- The demo's screens, one builder per feature, shown in a list so that later features (progress bars,
-- layouts, animations) slot in as one more entry. Each builder gets the shared context and the canvas,
-- and returns the points an automatic player may tap.
local ui = require("demo.ui")
local showcase = require("demo.showcase")

local screens = {points = {}}
local statusLabel
local bonusSpot

-- The title's face comes from the font set of the language of the moment: the fonts bundle is named by
-- the language's font-set suffix, so after a change of language it is loaded again.
local function titleFont(reload)
    local assets = MgrUtil.GetAssetGameMgr()
    if reload then assets:UnloadAssetBundle("fonts_text.u3dres") end
    return assets:LoadAsset("Fonts/Text/title.ttf")
end

local function title(context, canvas)
    ui.picture("Banner", canvas, "UI/Demo/banner.png", 0, 480, 512, 128)
    local object, label = ui.label("Title", canvas, context.text("ui", 1), 0, 380, 600, 56, 44)
    label.font = titleFont(false)
    -- A dark blue outline, drawn by the outline shader of the Shaders bundle.
    local outline = object:AddComponent("OutlineEx")
    outline.OutlineColor = Color.New(0.05, 0.15, 0.45, 1)
    outline.OutlineWidth = 3
    ui.label("Version", canvas, "content " .. context.version.name .. ": " .. context.version.note, 0, 335, 680, 36, 22)
end

local function account(context, canvas)
    local login = ui.button("LoginButton", canvas, context.text("ui", 2), -170, 240, 260, context.game.login)
    local bonus = ui.button("BonusButton", canvas, context.text("ui", 3), 170, 240, 260, context.game.fetchBonus)
    local _, label = ui.label("Status", canvas, "", 0, 150, 680, 40, 24)
    statusLabel = label
    screens.points.login = {-170, 240}
    screens.points.bonus = {170, 240}
end

-- A progress bar under the bonus button, filled as the bonus content downloads.
local function bonusProgress(context, canvas)
    local back = ui.picture("BonusBar", canvas, "UI/Demo/panel.png", 170, 190, 260, 16)
    local fill = ui.picture("Fill", back, "UI/Demo/button.png", 0, 0, 260, 16)
    -- The bar takes itself as the background and its first child as the fill, which it stretches over
    -- the background and pivots on the left edge; the bar's position is then that left edge.
    local bar = back:AddComponent("UIProgressBar")
    bar.Value = 0
    back.rectTransform.anchoredPosition = Vector2.New(170 - 130, 190)
    fill.rectTransform.sizeDelta = Vector2.New(fill.rectTransform.sizeDelta.x, 0)
    screens.bonusBar = bar
end

-- A line from a screen template: its text comes from the scripts ("langmgr.gettxt") as it is built, in
-- the language chosen at that moment.
local function hint(context, canvas)
    local template = MgrUtil.GetAssetGameMgr():LoadAsset("Views/hint.prefab")
    ScreenObject.Instantiate(template, canvas)
end

-- The item list: a recycled layout on a scroll view, clipped to the view by a rectangle mask. The layout
-- makes only the cells the view can show plus one and refills each as it scrolls into view.
local function itemList(context, canvas)
    local rowHeight = 90
    local view = ui.picture("ItemList", canvas, "UI/Demo/panel.png", 0, -100, 600, 300)
    view:AddComponent("RectMask2D")
    local scroll = view:AddComponent("ScrollView")
    local content = ui.box("Content", view, 0, 0, 600, 300)
    scroll.content = content.rectTransform
    scroll.inertia = false
    local cell = ui.box("Cell", canvas, 0, 0, 560, rowHeight - 10)
    ui.picture("Icon", cell, "UI/Demo/Icons/gem.png", -230, 0, 64, 64)
    ui.label("Name", cell, "", 40, 0, 440, 60, 26)
    cell:SetActive(false)
    local layout = content:AddComponent("UILayoutVertical")
    layout.cellHeight = rowHeight
    local icons = {}
    for _, item in ipairs(context.items) do
        icons[item.icon] = icons[item.icon] or MgrUtil.GetAssetGameMgr():LoadSprite("UI/Demo/Icons/" .. item.icon .. ".png")
    end
    screens.cellsFilled = 0
    layout.onUpdate = function(row, index)
        local item = context.items[index]
        row.transform:Find("Icon"):GetComponent("Image").sprite = icons[item.icon]
        row.transform:Find("Name"):GetComponent("Text").text = item.name .. "  x" .. item.count
        screens.cellsFilled = screens.cellsFilled + 1
    end
    scroll:AddValueChangedListener(function() ui.touched() end)
    layout.ItemRenderer = cell
    layout:SetDataCount(#context.items)
    screens.layout = layout
    screens.scroll = scroll
    screens.points.list = {0, -100}
end

local function language(context, canvas)
    local object = ui.picture("Language", canvas, "UI/Demo/button.png", -100, -400, 320, 60)
    local dropdown = object:AddComponent("Dropdown")
    local _, caption = ui.label("Caption", object, "", 0, 0, 320, 60, 24)
    local list = ui.picture("Options", object, "UI/Demo/panel.png", 0, -70, 320, 80)
    dropdown.captionText = caption
    dropdown.template = list.rectTransform
    dropdown:AddOptions({"English", "Français"})
    list:SetActive(false)
    dropdown:AddValueChangedListener(function(value)
        ui.touched()
        local code = value == 1 and "FR" or "EN"
        MgrUtil.GetLangGameMgr():Change(code)
        screens.refreshTexts(context)
        print("demo: language chosen: " .. dropdown.options[value + 1] .. " (" .. code .. ")")
    end)
    screens.dropdown = dropdown
    screens.points.dropdown = {-100, -400}
    -- The list opens below the box, items 40 high from its top: the second option's centre.
    screens.points.secondOption = {-100, -400 - 70 + 40 - 60}
    bonusSpot = {220, -400}
end

-- The demo character: a skeleton from the Demo bundle, waving as it paces the bottom left of the screen.
-- Its template walks it along a path; the skeleton is turned to face the way it goes.
local function hero(context, canvas)
    local template = MgrUtil.GetAssetGameMgr():LoadAsset("Demo/HeroView.prefab")
    if template == nil then return end
    local character = ScreenObject.Instantiate(template, canvas)
    local spine = character.transform:Find("Skeleton"):GetComponent("SpineController")
    local waved = false
    spine.onEvent = function(entry, event)
        if not waved then print("demo: the hero " .. event.Name .. "s (" .. entry.Animation .. ")") end
        waved = true
    end
    spine:Play("wave", true)
    screens.heroPath = character:GetComponent("UIRoleAnimation")
    screens.heroSpine = spine
end

-- Every frame: the hero faces left on the way back (the path sets the facing: 1 left, 2 right).
function screens.update()
    if screens.heroPath == nil then return end
    local left = screens.heroPath.ani_Act == 1
    if screens.heroSpine.FlipX ~= left then screens.heroSpine.FlipX = left end
end

screens.builders = {title, account, bonusProgress, hint, itemList, language, hero, showcase.score, showcase.coin,
                    showcase.sparkle, showcase.typing, showcase.walker}

function screens.build(context)
    local canvas = ScreenObject.New("DemoCanvas", nil, true)
    canvas:AddComponent("Canvas").sortingOrder = 10
    canvas:AddComponent("GraphicRaycaster")
    screens.canvas = canvas
    screens.scale = canvas:GetComponent("Canvas").scaleFactor
    local background = ui.picture("Background", canvas, "UI/Demo/panel.png", 0, 0, 720, 1280)
    PointerListener.Get(background).PointerDown = function() ui.touched() end
    for _, builder in ipairs(screens.builders) do builder(context, canvas) end
    screens.context = context
end

function screens.refreshTexts(context)
    local canvas = screens.canvas
    local title = canvas.transform:Find("Title"):GetComponent("Text")
    title.text = context.text("ui", 1)
    title.font = titleFont(true)
    canvas.transform:Find("LoginButton/Caption"):GetComponent("Text").text = context.text("ui", 2)
    canvas.transform:Find("BonusButton/Caption"):GetComponent("Text").text = context.text("ui", 3)
end

function screens.status(text) statusLabel.text = text end

function screens.showBonus()
    ui.picture("BonusStar", screens.canvas, "Addast/Bonus/star.png", bonusSpot[1], bonusSpot[2], 100, 100)
    showcase.fountain(screens.canvas, bonusSpot[1], bonusSpot[2] + 40)
    screens.status(screens.context.text("ui", 8))
end

-- The screen pixel of a named point.
function screens.pixel(name)
    local point = screens.points[name]
    return ui.screenPoint(screens.scale, point[1], point[2])
end

return screens
