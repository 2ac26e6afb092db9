-- Time and tweens seen from scripts: the frame clock, the rotation path of Util.RotateTo and Tweens.Rotate,
-- moves and fades with their completion callbacks, value tweens, and tweens that end with their object.
local check = require("lib.check")

local ui = ScreenObject.New("Canvas", nil, true)
ui:AddComponent("Canvas")
local spinner = ScreenObject.New("Spinner", ui)
local mover = ScreenObject.New("Mover", ui)
local image = mover:AddComponent("Image")
local doomed = ScreenObject.New("Doomed")

Util.RotateTo(spinner.transform, Vector3.New(0, 0, 90), 0.5)
local moved = false
Tweens.Move(mover.transform, Vector3.New(100, 50, 0), 0.3):SetEase(Ease.Linear):OnComplete(function() moved = true end)
Tweens.Fade(image, 0, 0.2)
local values = {}
Tweens.Value(0, 10, 0.1, function(value) values[#values + 1] = value end)
Tweens.Scale(doomed.transform, Vector3.New(2, 2, 2), 1)
check.truthy(Tweens.IsTweening(doomed.transform), "a tween is tied to its object")
check.fails(function() Tweens.Scale(spinner.transform, Vector3.New(1, 1, 1), 0):SetEase(99) end, "99 is not one of the Ease values")

local start = Time.time
update = check.frames({
    function()
        ScreenObject.DestroyImmediate(doomed)
        return true
    end,
    function() return Time.time - start >= 0.6 end,
    function()
        check.near(spinner.transform.localEulerAngles.z, 90, "rotated to the target", 1e-3)
        check.eq(mover.transform.localPosition, Vector3.New(100, 50, 0), "moved to the target")
        check.truthy(moved, "the completion callback ran")
        check.near(image.color.a, 0, "faded out")
        check.eq(values[#values], 10, "a value tween ends at its end value")
        check.truthy(#values >= 2 and values[1] < values[#values], "and goes up on the way")
        check.truthy(Time.frameCount > 0 and Time.unscaledTime > 0, "time moves")
        Time.timeScale = 0.5
        check.eq(Time.timeScale, 0.5, "time scale")
        for _, bad in ipairs({0 / 0, 1 / 0, -1 / 0, -0.5, 1e300}) do
            check.fails(function() Time.timeScale = bad end, "time scale must be a finite number of 0 or more",
                "time scale " .. tostring(bad))
            check.eq(Time.timeScale, 0.5, "a refused time scale leaves the clock as it was")
        end
        Time.timeScale = 0
        check.eq(Time.timeScale, 0, "a stopped clock is allowed")
        Time.timeScale = 1
        return true
    end,
})
