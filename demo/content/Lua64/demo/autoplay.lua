-- The automatic player: a list of steps, each waiting for its condition (within a deadline of real time,
-- so a stuck step ends the run instead of hanging it) and then injecting the taps and drags a player
-- would make. The last step ends the run. In a window it only moves once nobody has touched the screen
-- for a while, and holds back again whenever a person does.
local ui = require("demo.ui")

local autoplay = {}

local steps = {}
local current = 0
local stepStarted = 0
local report = print
local idleSeconds = 0
local lastTouched = 0
local lastInjected = -100 -- frame count
local lastInjectedAt = -100 -- real time
local waitingSaid = false

local function now() return Time.realtimeSinceStartup end

-- Input of the player's own; the screen answers it a few frames later (a dragged list springs back for a
-- while after the release), which must not count as a person's touch.
local function inject(action, ...)
    lastInjected = Time.frameCount
    lastInjectedAt = now()
    action(...)
end

local function tap(screens, point)
    local x, y = screens.pixel(point)
    inject(SkiffInput.Tap, x, y)
end

-- Something on the screen answered a touch: a person's, unless the player has just injected one.
function autoplay.touched()
    if Time.frameCount - lastInjected <= 3 or now() - lastInjectedAt <= 1.5 then return end
    lastTouched = now()
    if idleSeconds > 0 and not waitingSaid then
        waitingSaid = true
        report(string.format("someone is playing: the automatic player waits until nobody has touched the screen "
                             .. "for %g seconds", idleSeconds))
    end
end

-- `idle`: the seconds without a person's touch before each step (0 in headless runs).
function autoplay.start(screens, game, reporter, idle)
    report = reporter
    idleSeconds = idle or 0
    lastTouched = now()
    ui.touched = autoplay.touched
    local dragFrames = 0
    local waitUntil = 0
    steps = {
        {what = "the screens to settle", when = function() return now() - stepStarted > 0.3 end,
         act = function() tap(screens, "login") end},
        {what = "the game server's replies and the score", seconds = 60,
         when = function() return game.expected > 0 and game.replies == game.expected and game.scored end,
         act = function() tap(screens, "bonus") end},
        {what = "the bonus content", seconds = 60, when = function() return game.bonus end,
         act = function()
             local x, y = screens.pixel("list")
             inject(SkiffInput.Press, x, y - 100 * screens.scale)
         end},
        {what = "the drag of the list", when = function()
             local x, y = screens.pixel("list")
             dragFrames = dragFrames + 1
             inject(SkiffInput.Move, x, y - (100 - dragFrames * 20) * screens.scale)
             return dragFrames == 10
         end,
         act = function()
             local x, y = screens.pixel("list")
             inject(SkiffInput.Release, x, y + 100 * screens.scale)
         end},
        {what = "the list to settle", when = function() return now() - stepStarted > 0.6 end,
         act = function()
             local position = screens.scroll.verticalNormalizedPosition
             if math.abs(position) < 0.005 then position = 0 end
             report(string.format("list scrolled: position %.2f (1 is the top, 0 the bottom)", position))
             tap(screens, "dropdown")
         end},
        {what = "the language list to open", when = function() return screens.dropdown.isExpanded end,
         act = function()
             report("language list opened with " .. #screens.dropdown.options .. " options")
             tap(screens, "secondOption")
         end},
        {what = "the language change", when = function() return screens.dropdown.value == 1 end,
         act = function() inject(SkiffInput.Focus, false) end},
        {what = "the game to pause", when = function() return game.paused end,
         act = function() inject(SkiffInput.Focus, true) end},
        {what = "the game to resume", when = function() return not game.paused end,
         act = function()
             waitUntil = now() + 1
             -- Two pictures a second apart show the animations moving (the demo's check compares them).
             SkiffScreen.Capture("frames/first.png")
         end},
        {what = "the music to play a while", when = function() return now() >= waitUntil end,
         act = function()
             SkiffScreen.Capture("frames/second.png")
             report(string.format("autoplay finished at frame %d", Time.frameCount))
             SkiffApp.Quit()
         end},
    }
    current = 1
    stepStarted = now()
end

function autoplay.update()
    local step = steps[current]
    if step == nil then return end
    -- While a person plays, the step neither acts nor runs out of time.
    if idleSeconds > 0 and now() - lastTouched < idleSeconds then
        stepStarted = now()
        return
    end
    if step.when() then
        step.act()
        current = current + 1
        stepStarted = now()
    elseif now() - stepStarted > (step.seconds or 20) then
        report("autoplay gave up waiting for " .. step.what)
        current = #steps + 1
        SkiffApp.Quit()
    end
end

return autoplay
