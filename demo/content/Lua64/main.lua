-- The demo game's entry point: the host calls main() once its start-up has finished.
function main()
    local depth = MgrUtil.GetDepthGameMgr()
    local screen = ScreenObject.New("DemoTitle", depth.UIModule.screenObject, true)
    local frame = screen.rectTransform
    frame.anchorMin = Vector2.New(0, 0)
    frame.anchorMax = Vector2.New(1, 1)
    frame.sizeDelta = Vector2.New(0, 0)

    local title = ScreenObject.New("Title", screen, true)
    title.rectTransform.sizeDelta = Vector2.New(640, 80)
    local text = title:AddComponent("Text")
    text.text = "Skiff demo: the scripts are running"
    text.fontSize = 32
    text.color = Color.New(1, 1, 1, 1)
    print("demo: main.lua ran and put its title screen up")

    -- The demo character: a skeleton from the Demo bundle, waving under the title.
    local hero = MgrUtil.GetAssetGameMgr():LoadAsset("Demo/HeroView.prefab")
    if hero ~= nil then
        local character = ScreenObject.Instantiate(hero, screen)
        character.rectTransform.anchoredPosition = Vector2.New(0, -200)
        local spine = character:GetComponent("SpineController")
        spine.onEvent = function(entry, event)
            if not waved then print("demo: the hero " .. event.Name .. "s (" .. entry.Animation .. ")") end
            waved = true
        end
        spine:Play("wave", true)
    end
end

-- The host calls these when the application goes to the background and comes back.
function pause() end
function resume() end
