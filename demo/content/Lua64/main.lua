-- The demo game's entry point. The host calls main() once its start-up has finished; from there the game
-- builds its screens, logs in through the native SDK, talks to the game server, fetches its bonus
-- content on request and, when SKIFF_DEMO_AUTOPLAY is set, plays itself with injected taps and quits.
local ui = require("demo.ui")
local screens = require("demo.screens")
local showcase = require("demo.showcase")
local wire = require("demo.wire")
local autoplay = require("demo.autoplay")
local version = require("demo.version")
local items = require("configtable.items")
local texts = require("configtable.texts")
local cjson = require("cjson")

local function report(line) print("demo: " .. line) end

-- ---- Languages ----

langmgr = {}
-- The text `index` of `module` in the chosen language, English when the language has none.
function langmgr.gettxt(module, index)
    local language = texts[MgrUtil.GetLangGameMgr():Current()] or texts.EN
    local entries = language[module] or texts.EN[module]
    return entries and entries[index]
end

-- ---- The native SDK ----

local game = {sent = 0, replies = 0, expected = 0}
sdkmgr = {}
function sdkmgr.message(name, data)
    if name == "LOGIN" then
        local account = cjson.decode(data)
        game.account = account
        report("logged in through the native SDK as " .. account.name .. " (uid " .. account.uid .. ")")
        screens.status(langmgr.gettxt("ui", 6) .. " " .. account.name)
        game.connect()
    else
        report("native SDK message " .. name .. " " .. tostring(data))
    end
end

-- ---- The game server ----

local chat, hello
network = {}

local function send(kind, payload)
    local buffer = ByteBuffer.New()
    buffer:WriteByte(kind)
    buffer:WriteBuffer(payload)
    MgrUtil.GetNetGameMgr():SendMessage(buffer)
    game.sent = game.sent + 1
end

function game.connect()
    local address = GameConfig.Get("GameServer")
    local host, port = address:match("^(.-):(%d+)$")
    report("connecting to the game server at " .. address)
    MgrUtil.GetNetGameMgr():Connect(host, tonumber(port))
end

function network.onconnected()
    report("connected to the game server")
    chat = chat or wire.sproto()
    hello = hello or wire.pb()
    local lines = {"hello from " .. game.account.name, "content " .. version.name, "bye"}
    game.expected = #lines + 1
    for seq, text in ipairs(lines) do send(1, chat.encode({text = text, seq = seq})) end
    send(2, hello.encode({uid = game.account.uid, name = game.account.name}))
end

function network.onmessage(bytes)
    local reader = ByteBuffer.New(bytes)
    local kind = reader:ReadByte()
    local payload = reader:ReadBuffer()
    game.replies = game.replies + 1
    if kind == 1 then
        local line = chat.decode(payload)
        report(string.format("game server reply %d (sproto, %d bytes): chat #%d %q", game.replies, #bytes, line.seq,
                             line.text))
    else
        local message = hello.decode(payload)
        report(string.format("game server reply %d (pb, %d bytes): hello uid %d name %q", game.replies, #bytes,
                             message.uid, message.name))
    end
    if game.replies == game.expected then
        screens.status(langmgr.gettxt("ui", 7) .. " " .. game.replies)
        showcase.addScore(100 * game.replies, function(total)
            report("score rolled to " .. total)
            game.scored = true
        end)
    end
end
function network.ondisconnected() report("the game server closed the connection") end
function network.onexception() report("the game server connection failed") end
function network.onconnectfailed() report("could not connect to the game server") end

-- ---- The bonus content (an add-asset bundle) ----

gamemgr = {}
local lastTenth = -1
function gamemgr.addfileprogress(fraction, totalMB)
    screens.bonusBar.Value = fraction
    local tenth = math.floor(fraction * 10)
    if tenth ~= lastTenth then
        lastTenth = tenth
        report(string.format("bonus download %d%%", math.floor(fraction * 100)))
    end
end
function gamemgr.addfilefailed(name) report("bonus download failed" .. (name and (": " .. name) or "")) end
function gamemgr.addfilefinish(totalMB)
    screens.bonusBar.Value = 1
    report("bonus content in place (" .. totalMB .. " MB listed)")
    screens.showBonus()
    showcase.addScore(500, function(total)
        report("score rolled to " .. total)
        game.bonus = true
    end)
end

function game.fetchBonus()
    report("fetching the bonus content")
    MgrUtil.GetMainGameMgr():CheckGameAddAsset()
end

function game.login()
    report("login pressed")
    KOLTAGAMESDK.GetInstance():Login(1)
end

-- ---- Life cycle ----

function main()
    report("main.lua started, content " .. version.name .. ", language " .. MgrUtil.GetLangGameMgr():Current())
    local audio = MgrUtil.GetAudioGameMgr()
    audio:PlayMusic("Audio/Music/theme.wav")
    screens.build({items = items, version = version, game = game, text = langmgr.gettxt})
    report("screens built: title, " .. #items .. " items in the list, a language choice")
    -- "1": the run plays itself at once (headless); "window": it plays itself whenever nobody has touched
    -- the window for three seconds.
    local mode = os.getenv("SKIFF_DEMO_AUTOPLAY")
    if mode == "1" then
        autoplay.start(screens, game, report)
    elseif mode == "window" then
        report("the mouse is the finger; hands off for three seconds and the game plays itself")
        autoplay.start(screens, game, report, 3)
    end
end

-- The application went to the background and came back: the music waits meanwhile.
function pause()
    game.paused = true
    MgrUtil.GetAudioGameMgr():PauseMusic()
    report("paused (the application lost the focus)")
end
function resume()
    game.paused = false
    MgrUtil.GetAudioGameMgr():BackMusic()
    report("resumed")
end

function Update()
    screens.update()
    autoplay.update()
end
