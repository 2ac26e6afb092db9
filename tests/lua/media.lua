-- What scripts see of sound, video and languages: the managers through MgrUtil, their properties and
-- stored switches, the language codes and font sets, and the platform's audio source and video player.
local check = require("lib.check")

-- ---- Audio manager ----
local audio = MgrUtil.GetAudioGameMgr()
check.truthy(audio, "the audio manager is registered")
check.eq(audio.CLICK_SOUND, "Audio/Sound/ui_1001.mp3", "default click sound")
check.near(audio.volume, 0.5, "click volume")
audio.volume = 0.25
check.near(audio.volume, 0.25, "click volume set")
check.eq(audio.MEnable, true, "music on by default")
audio.MEnable = false
check.eq(audio.MEnable, false, "music off")
check.eq(StoredSettings.GetInt("MUSIC", -1), 0, "the music switch is stored")
audio.MEnable = true
audio.SEnable = false
check.eq(StoredSettings.GetInt("SOUND", -1), 0, "the sound switch is stored")
audio.SEnable = true
-- Clips that are not in any bundle: nothing plays and nothing raises.
audio:PlayMusic("Audio/Music/none.mp3")
audio:PlayMusicSet("Audio/Music/none.mp3|Audio/Music/other.mp3", 0.5)
audio:PlaySound("Audio/Sound/none.mp3", 1)
audio:PlaySound("Audio/Sound/none.mp3", 1, 0.5)
audio:PlayLoopSound("rain", "Audio/Loop/none.mp3")
audio:StopLoopSound("rain")
audio:PlayButClickSound("")
audio:BackMusic()
audio:PauseMusic()
audio:StopMusic()
local called = false
audio:PlayVideo("Video/none.mp4", function() called = true end)
audio:PlayVideo("Video/none.mp4")
audio:StopPlayVideo()
audio:PausePlayVideo()
check.eq(called, false, "no template, no video, no callback")
check.fails(function() audio:PlaySound() end, "invalid arguments to method: AudioGameMgr.PlaySound")

-- ---- Language manager ----
local lang = MgrUtil.GetLangGameMgr()
check.truthy(lang, "the language manager is registered")
check.eq(lang.ZH .. lang.HK .. lang.EN .. lang.DE .. lang.ES .. lang.FR .. lang.TR .. lang.KR, "ZHHKENDEESFRTRKR", "codes")
lang:Change("FR")
check.eq(lang:Current(), "FR", "changed")
check.eq(lang:Font(), "eu", "French uses the European font set")
check.eq(lang:IsDefaultLang(), false, "FR is not the default")
check.eq(StoredSettings.GetString("GAMELANGUAGE", ""), "FR", "the choice is stored")
check.fails(function() lang.ZH = "zh" end, "ZH")

-- ---- Platform sound and video ----
local speaker = ScreenObject.New("Speaker")
local source = speaker:AddComponent("AudioSource")
source.volume = 2
check.eq(source.volume, 1, "the volume is clamped")
source.pitch = 1.5
check.near(source.pitch, 1.5, "pitch")
source.loop = true
source:Play()
check.eq(source.isPlaying, false, "no clip, nothing plays")
local player = speaker:AddComponent("VideoPlayer")
check.eq(player.isPlaying, false, "a video player without a clip")
player:SetTargetAudioSource(0, source)
check.eq(player:GetTargetAudioSource(0), source, "its audio source")

local label = ScreenObject.New("Label"):AddComponent("LangUIText")
label.module = "shop"
label.index = 3
check.eq(label.module .. label.index, "shop3", "language text fields")
