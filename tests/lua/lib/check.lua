-- Checks for the Lua tests run by `skiff script`: each failure raises an error that names what differed,
-- so the run exits with status 1 and the message.
local check = {}

local function describe(value)
    if type(value) == "string" then return string.format("%q", value) end
    return tostring(value)
end

function check.eq(actual, expected, what)
    if actual ~= expected then
        error((what or "value") .. ": expected " .. describe(expected) .. ", got " .. describe(actual), 2)
    end
end

function check.truthy(value, what)
    if not value then error((what or "condition") .. " does not hold", 2) end
end

function check.near(actual, expected, what, tolerance)
    tolerance = tolerance or 1e-4
    if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
        error((what or "value") .. ": expected about " .. tostring(expected) .. ", got " .. describe(actual), 2)
    end
end

-- Runs fn, which must raise an error whose message holds `fragment` (plain text); returns the message.
function check.fails(fn, fragment, what)
    local ok, message = pcall(fn)
    if ok then error((what or fragment) .. ": no error was raised", 2) end
    message = tostring(message)
    if not message:find(fragment, 1, true) then
        error((what or "error") .. ": expected a message with " .. describe(fragment) .. ", got " .. describe(message), 2)
    end
    return message
end

-- The error message without the "file:line: " position in front.
function check.bare(message)
    return (message:gsub("^[^:]*:%d+: ", ""))
end

-- Steps run one per frame by `update`: each is a function returning true when it is done (it is called
-- again next frame otherwise). The returned function is the test's `update`.
function check.frames(steps)
    local index = 1
    return function()
        local step = steps[index]
        if step == nil then return true end
        if step() then index = index + 1 end
        return steps[index] == nil
    end
end

return check
