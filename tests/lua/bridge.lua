-- What scripts see of the platform bridge: one KOLTAGAMESDK, native messages reaching "sdkmgr.message",
-- the host-side answers, the analytics wrapper's refusals, and the image loaders' members.
local check = require("lib.check")

local received = {}
sdkmgr = {message = function(name, data) received[#received + 1] = name .. "=" .. tostring(data) end}

-- ---- The bridge ----
local sdk = KOLTAGAMESDK.GetInstance()
check.eq(KOLTAGAMESDK.GetInstance(), sdk, "one bridge")
check.eq(ScreenObject.Find("KOLTAGAMESDK"), sdk.screenObject, "its object is found by name")
sdk:OnMessage("PAY|order-1|extra")
check.eq(received[#received], "PAY=order-1", "the data is cut at a second bar")
sdk:OnMessage("CLOUD_NET_FAILED")
check.eq(received[#received], "CLOUD_NET_FAILED=", "a message without a bar")
check.eq(sdk:LoadAsset("/nonexistent/file.txt"), nil, "a missing file gives nil")
check.eq(sdk:LoadAssetText("/nonexistent/file.txt"), "", "and an empty text")
sdk:CopyText("from the bridge")
check.eq(type(sdk:GetDeviceId()), "string", "a device id")
sdk:Login(1); sdk:Logout(); sdk:Facebookbind(); sdk:Googlebind(); sdk:Purchase("{}"); sdk:Gamedata("{}")
sdk:Upload("{}", 1); sdk:ShowAIHelp(); sdk:InitSDK()
check.fails(function() sdk:Login("one") end, "invalid arguments to method: KOLTAGAMESDK.Login")

-- ---- Analytics ----
AnalyticsGameSdk.SetLevel(2) -- nothing without an account
AnalyticsGameSdk.SetAccount("player-1")
AnalyticsGameSdk.SetLevel(3)
AnalyticsGameSdk.CustomEvent("opened", "screen,shop|count,2")
AnalyticsGameSdk.CustomEvent("bare")
AnalyticsGameSdk.ChargeRequest("o1|gems|0.99|EUR|100|card")
check.fails(function() AnalyticsGameSdk.ChargeRequest("o1|gems|cheap|EUR|100|card") end, "field 3")
check.fails(function() AnalyticsGameSdk.CustomEvent("e", "k,1|k,2") end, "the key 'k' is given twice")
check.truthy(AnalyticsGameSdk.New() ~= nil, "New")

-- ---- Image loaders ----
local ui = ScreenObject.New("Pictures", nil, true)
local loader = ScreenObject.New("Loader", ui)
loader:AddComponent("RawImage")
local load = loader:AddComponent("RawImageLoad")
check.eq(load.source, nil, "no source yet")
load.source = "UI/none.png"
check.eq(load.source, "UI/none.png", "source")
check.eq(load.m_IsDirty, true, "dirty until it starts")
local streamed = ScreenObject.New("Streamed", ui)
streamed:AddComponent("RawImage")
local stream = streamed:AddComponent("UIStreamImage")
stream.path = "pictures/none.png"
check.eq(stream.path, "pictures/none.png", "path")

update = check.frames({
    function() return true end,
    function()
        check.eq(load.m_IsDirty, false, "loaded at start")
        check.eq(streamed.activeSelf, false, "a picture missing from the streaming assets switches it off")
        stream:SetRawImage(nil)
        check.eq(streamed.activeSelf, true, "showing a texture switches it on again")
        return true
    end,
})
