-- What scripts see of the bound classes: screen objects, components and transforms, the UI controls,
-- the host's core classes, read-only properties, == on components, and the exact error texts.
local check = require("lib.check")

-- ---- Screen objects, components, transforms ----
local root = ScreenObject.New("Root")
check.eq(root.name, "Root", "name")
check.eq(tostring(root), "ScreenObject: Root", "tostring")
root.tag = "Player"
check.eq(ScreenObject.FindWithTag("Player"), root, "found by tag")
check.eq(ScreenObject.Find("Root"), root, "found by name")
local child = ScreenObject.New("Child", root)
check.eq(child.parent, root, "parent")
check.eq(root.childCount, 1, "child count")
check.eq(root:GetChild(0), child, "child by index")
check.eq(root:GetChild(-1), nil, "a negative index finds nothing")
check.eq(root.transform:Find("Child"), child.transform, "transform path")
check.eq(child.transform.parent, root.transform, "transform parent")
child:SetActive(false)
check.eq(child.activeSelf, false, "inactive")
check.eq(ScreenObject.Find("Root/Child"), nil, "inactive objects are not found")
child:SetActive(true)

root.transform.localPosition = Vector3.New(1, 2, 3)
child.transform.localPosition = Vector3.New(1, 0, 0)
check.eq(child.transform.position, Vector3.New(2, 2, 3), "world position follows the parent")
child.transform.localEulerAngles = Vector3.New(0, 0, 90)
check.near(child.transform.localEulerAngles.z, 90, "euler angles")

-- ---- Components by type name, ==, tostring ----
local ui = ScreenObject.New("Canvas", nil, true)
local canvas = ui:AddComponent("Canvas")
check.eq(tostring(canvas), "Canvas: Canvas", "a component shows its object's name")
local label = ScreenObject.New("Label", ui)
check.truthy(label.rectTransform ~= nil, "a child of a UI object gets a rectangle transform")
local text = label:AddComponent("Text")
check.eq(label:GetComponent("Text"), text, "two references to one component are ==")
check.truthy(label:GetComponent("RectTransform") ~= text, "two different components are not ==")
check.eq(label.transform, label.rectTransform, "the transform is the rectangle transform")
check.eq(label:GetComponent("Image"), nil, "a missing component is nil")
text.text = "hello"
text.fontSize = 20
text.color = Color.New(1, 0, 0, 0.5)
check.eq(text.text, "hello", "text")
check.eq(text.fontSize, 20, "font size")
check.eq(text.color, Color.New(1, 0, 0, 0.5), "colour")
check.eq(text.screenObject, label, "component's object")
check.eq(text.name, "Label", "component's name is its object's")
label.rectTransform.sizeDelta = Vector2.New(200, 50)
label.rectTransform.anchoredPosition = Vector2.New(10, -5)
check.eq(label.rectTransform.sizeDelta, Vector2.New(200, 50), "size delta")
check.eq(label.rectTransform.rectSize, Vector2.New(200, 50), "rectangle size")
local picture = ScreenObject.New("Picture", ui):AddComponent("Image")
picture.fillAmount = 0.25
check.near(picture.fillAmount, 0.25, "fill amount")
check.fails(function() picture.type = 7 end, "Image.type: 7", "an enumeration out of range")
local raw = ScreenObject.New("Raw", ui):AddComponent("RawImage")
check.eq(raw.texture, nil, "no texture yet")
local slider = ScreenObject.New("Slider", ui):AddComponent("Slider")
slider.maxValue = 10
slider.value = 4
check.eq(slider.value, 4, "slider value")
check.near(slider.normalizedValue, 0.4, "normalised value")
local heard
slider:AddValueChangedListener(function(value) heard = value end)
slider.value = 7
check.eq(heard, 7, "value listener")
check.fails(function() label:AddComponent("Nope") end, "AddComponent: there is no component type 'Nope'")

-- ---- Read-only properties and argument errors, with their exact texts ----
local message = check.fails(function() GameConst.CachePath = "x" end, "property GameConst.CachePath is read-only")
check.eq(check.bare(message), "property GameConst.CachePath is read-only", "the whole message")
check.fails(function() text.preferredWidth = 3 end, "property Text.preferredWidth is read-only")
check.fails(function() AppFacade.Instance = nil end, "property AppFacade.Instance is read-only")
check.truthy(type(text.preferredWidth) == "number", "a read-only property reads")
message = check.fails(function() Util.RotateTo("nope") end, "invalid arguments to method: Util.RotateTo")
check.eq(check.bare(message), "invalid arguments to method: Util.RotateTo", "overload mismatch text")
check.fails(function() Util.MD5({}) end, "invalid arguments to method: Util.MD5")
check.fails(function() root:SetActive("yes") end, "invalid arguments to method: ScreenObject.SetActive")
check.fails(function() PreloadViewData.New({}, 1) end, "invalid arguments to ctor method: PreloadViewData.New")
check.fails(function() text.fontSize = "big" end, "invalid value for property: Text.fontSize")

-- ---- A destroyed object ----
local doomed = ScreenObject.New("Doomed")
local doomedTransform = doomed.transform
ScreenObject.DestroyImmediate(doomed)
check.fails(function() return doomed.name end, "attempt to use a destroyed ScreenObject")
check.fails(function() return doomedTransform.localPosition end, "attempt to use a destroyed Transform")
check.fails(function() Util.Child(doomed, "x") end, "attempt to use a destroyed ScreenObject")
check.eq(tostring(doomed), "ScreenObject: (destroyed)", "a destroyed object's text")

-- ---- Core classes ----
check.eq(GameConst.BundleMode, true, "constant")
check.eq(GameConst.TimerInterval, 1, "constant")
check.eq(GameConst.GameFrameRate, 30, "constant")
check.eq(GameConst.FileData, "filever.txt", "read-only text")
check.eq(GameConst.Is32Bit, false, "a 64-bit host")
check.truthy(GameConst.CachePath:find("/cache/$") ~= nil, "computed path")
local os = GameConst.OS
GameConst.OS = "linux"
check.eq(GameConst.OS, "linux", "a writable field")
GameConst.OS = os
check.truthy(GameConst.New() ~= nil, "GameConst.New")

GameConfig.Add("number", 3)
GameConfig.Add("flag", true)
GameConfig.Add("text", "a b")
check.eq(GameConfig.Get("number"), "3", "a number stored in the general format")
check.eq(GameConfig.Get("flag"), "True", "a boolean")
check.eq(GameConfig.Get("text"), "a b", "text")
GameConfig.Set("LogState @ 1\nLevel@7\nbad=1")
check.eq(GameConfig.GetInt("Level"), 7, "configuration text")
check.eq(GameConfig.Get("bad", "none"), "none", "a line without @ is ignored")
check.eq(GameConfig.GetBool("absent"), false, "absent is false")

local facade = AppFacade.Instance
check.eq(facade.MainObject.name, "Main", "main object")
check.eq(facade:HasMediator("PreloadMediator"), true, "the preload screen stays until the main script has run")
check.truthy(facade:HasCommand("Startup"), "commands")
local depth = MgrUtil.GetDepthGameMgr()
check.truthy(depth.UIRoot ~= nil, "UI root")
check.truthy(depth.UIWindow.parent == depth.UIRoot, "layers under the root")
check.fails(function() depth.UIRoot = nil end, "property DepthGameMgr.UIRoot is read-only")
check.eq(MgrUtil.GetAssetGameMgr(), facade.MainObject:GetComponent("AssetGameMgr"), "asset manager")
for _, case in ipairs({
    {"skiff.host.LuaListener", "LuaListener"}, {"skiff.host.MainGameMgr", "MainGameMgr"},
    {"skiff.host.ThreadGameMgr", "ThreadGameMgr"}, {"skiff.host.GameConst", "GameConst"},
    {"skiff.host.Util", "Util"}, {"skiff.host.UIInterface", "UIInterface"},
    {"Nope"}, {"LuaListener"}, {"skiff.host.Image"}, {"skiff.engine.Image"}, {"any.prefix.LuaListener"},
    {"skiff.host.skiff.host.Util"}, {"skiff.host."},
}) do
    local found = MgrUtil.GetType(case[1])
    check.eq(found and found.name, case[2], "MgrUtil.GetType(" .. case[1] .. ")")
end
local boot = MgrUtil.GetMainGameMgr()
check.truthy(boot ~= nil, "the main object carries the boot manager in a run without a package")
check.eq(boot.AddRequestState, true, "and scripts reach its fields")
check.eq(MgrUtil.GetAssetGameMgr():GetAssetBundleName("Nope/x.png"), nil, "no bundle for an unknown path")

-- ---- UI layers and markers ----
local layered = ScreenObject.New("Layered", ui)
local order = layered:AddComponent("UIDepth")
order.Order = 5
check.eq(order.Order, 5, "drawing order")
local face = layered:AddComponent("UIInterface")
check.eq(face:getComponent(0), nil, "an empty table")
local marker = ScreenObject.New("Marker", ui):AddComponent("UIComponent")
local entry = UIChild.New()
entry.pComponent = marker
face.pChilds = {entry}
check.eq(face:getComponent(0), marker, "the listed component")
check.eq(face:getComponent(1), nil, "one past the end")
check.eq(face.pDescription, "组件自描述", "the marker's default description")
UIDebug.Log({1, "x", true})
UIDebug.Log("a line")

-- ---- Time ----
check.near(Time.deltaTime, 1 / 30, "the fixed step of script runs", 1e-6)
local startFrame = Time.frameCount
update = check.frames({
    function() return Time.frameCount >= startFrame + 2 end,
    function()
        check.eq(ScreenObject.Find("Root"), root, "objects live across frames")
        check.eq(facade:HasMediator("PreloadMediator"), false, "the preload screen is gone after start-up")
        return true
    end,
})
