-- The widgets seen from scripts: a virtualised list filled through onUpdate, a progress bar's caption and
-- slide, a rolling number's completion callback and an item renderer's single commit.
local check = require("lib.check")

local ui = ScreenObject.New("Canvas", nil, true)
ui:AddComponent("Canvas")

local function box(name, parent, w, h)
    local object = ScreenObject.New(name, parent, true)
    object.transform.sizeDelta = Vector2.New(w, h)
    return object
end

-- A list 400 high of 100-high cells.
local view = box("List", ui, 400, 400)
local scroll = view:AddComponent("ScrollView")
local content = box("Content", view, 400, 400)
scroll.content = content.transform
local render = box("Render", ui, 100, 100)
render:SetActive(false)
local layout = content:AddComponent("UILayoutVertical")
local created, filled = 0, {}
layout.onCreate = function(cell) created = created + 1 end
layout.onUpdate = function(cell, index) filled[#filled + 1] = index end
layout.ItemRenderer = render
layout:SetDataCount(50)
check.eq(layout.DataCount, 50, "the data count reads back")

-- A progress bar with its foreground and caption.
local barObject = box("Bar", ui, 400, 40)
box("Front", barObject, 10, 10)
local caption = box("Caption", barObject, 100, 40):AddComponent("Text")
local bar = barObject:AddComponent("UIProgressBar")

-- An item renderer whose data is set before it starts.
local item = box("Item", ui, 10, 10):AddComponent("UIItemRenderer")
local commits = {}
item.onCommit = function(object, data) commits[#commits + 1] = data end
item.Data = "first"

-- A rolling number.
local numberObject = box("Number", ui, 100, 100)
local numberScroll = numberObject:AddComponent("ScrollView")
local port = box("Viewport", numberObject, 100, 100)
local strip = box("Content", port, 100, 100)
numberScroll.content = strip.transform
local cellTemplate = box("Render", strip, 100, 100)
cellTemplate:AddComponent("Text")
cellTemplate:SetActive(false)
strip:AddComponent("UILayoutVertical")
local number = numberObject:AddComponent("UIScrollNumber")
local rolled = 0

-- A decorated dropdown with options built by code.
local pickObject = box("Pick", ui, 200, 40)
local molvar = pickObject:AddComponent("MolvarDropdown")
local pick = pickObject:AddComponent("UIDropdown")
local heard = {}
pick:AddOption("red")
pick:AddOption("green")
pick:AddOption("blue")
pick:RemoveOption("green")
pick:Refresh()
local list = box("List", pickObject, 200, 120)
list:SetActive(false)
molvar.template = list.transform
local decorated = {}
pick:AddEvent(function(index) heard[#heard + 1] = "a" .. index end, nil)
pick:AddEvent(function(index) heard[#heard + 1] = "b" .. index end, nil)

-- A delayed call under a stopped game clock, and a follower.
local delayed = {}
local leader = box("Leader", ui, 10, 10)
leader.transform.anchoredPosition = Vector2.New(30, 40)
local follower = box("Follower", ui, 10, 10):AddComponent("UIFollower")
follower.offset = Vector3.New(5, -5, 0)

update = check.frames({
    function() return true end,
    function()
        check.eq(created, 5, "a screenful plus one row of cells")
        check.eq(table.concat(filled, ","), "1,2,3,4,5", "the first five items filled")
        bar:ChangeValueToText(30, 120)
        check.near(bar.Value, 0.25, "the bar's value", 1e-6)
        check.eq(caption.text, "30/120", "the caption")
        bar.Value = 5
        check.eq(bar.Value, 1, "clamped to the maximum")
        check.eq(table.concat(commits, ","), "first", "data set before start commits once at start")
        item.Data = "second"
        check.eq(table.concat(commits, ","), "first,second", "each later change commits")
        number.count = 3
        number.time = 0.2
        number:Play("8", function() rolled = rolled + 1 end)
        return true
    end,
    function() return rolled > 0 end,
    function()
        check.eq(rolled, 1, "the rolling number calls back once")
        pick:ShowDropItem(1)
        check.eq(table.concat(heard, ","), "a1,b1,b1", "both listeners, then the direct call")
        heard = {}
        pick:ShowDropItem(1)
        check.eq(table.concat(heard, ","), "b1", "the selected index: the direct call only")
        pick:ShowDropItem(5)
        check.eq(#heard, 1, "an index past the options does nothing")
        molvar.brocast = function(text, item) decorated[#decorated + 1] = text end
        molvar:Show()
        check.eq(table.concat(decorated, ","), "red,blue", "each opened item handed over with its option")
        check.eq(molvar.count, 2, "the count of items made")
        molvar:Hide()
        check.eq(molvar.count, 0, "closing resets the count")
        follower.follow = leader.transform
        Time.timeScale = 0
        local call = UIDelayCall.Get(leader)
        call.delayTime = 0.3
        call.data = "payload"
        call.onFinish = function(data) delayed[#delayed + 1] = data end
        return true
    end,
    function()
        local at, goal = follower.transform.position, leader.transform.position
        check.near(at.x, goal.x + 5, "the follower's x", 1e-3)
        check.near(at.y, goal.y - 5, "the follower's y", 1e-3)
        return #delayed > 0
    end,
    function()
        check.eq(table.concat(delayed, ","), "payload", "the delayed call came once, in real time")
        Time.timeScale = 1
        return true
    end,
})
