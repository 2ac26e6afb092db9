// Script names of sound, video and languages: the platform's AudioSource and VideoPlayer, AudioGameMgr,
// LangGameMgr and the language components.
#include "engine/io/Log.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/media/AudioSource.h"
#include "engine/media/VideoPlayer.h"
#include "host/scripting/bindings/BindingGroups.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/LangUIComponents.h"

#include <memory>
#include <string>

namespace skiff::host::bindings {

namespace {

using engine::lua::ScriptFunction;

// Needed because the SetClip calls below are given a shared owner, while a script's argument
// arrives as a raw pointer.
template <typename T>
std::shared_ptr<T> SharedAsset(T* asset) {
    // A destroyed clip is treated like nil: SetClip receives an empty pointer in both cases. The
    // null test comes first, since IsAlive is called on the asset.
    if (asset == nullptr || !asset->IsAlive()) return nullptr;
    // Share gives an owner joined to the existing ones; the cast only restores the type the
    // pointer already had, so it needs no check at run time.
    return std::static_pointer_cast<T>(asset->Share());
}

void BindPlatformMedia(engine::lua::Binder& binder) {
    using engine::AudioSource;
    // Playing state is changed by the methods and merely read through isPlaying, which has no
    // setter. time can be assigned here, unlike on VideoPlayer. playOnAwake is a plain data
    // member, so writing it calls no function of the source.
    binder.Class<AudioSource>("AudioSource")
        .Base<engine::Component>()
        .Property("clip", &AudioSource::Clip,
                  [](AudioSource& self, engine::AudioClip* clip) { self.SetClip(SharedAsset(clip)); })
        .Method("Play", &AudioSource::Play)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause)
        .Method("Stop", &AudioSource::Stop)
        .ReadOnly("isPlaying", &AudioSource::IsPlaying)
        .Property("loop", &AudioSource::Loop, &AudioSource::SetLoop)
        .Property("volume", &AudioSource::Volume, &AudioSource::SetVolume)
        .Property("pitch", &AudioSource::Pitch, &AudioSource::SetPitch)
        .Property("time", &AudioSource::Time, &AudioSource::SetTime)
        .Property("playOnAwake", &AudioSource::playOnAwake);

    using engine::VideoPlayer;
    // The frame count is turned into a double, the type of a script number, which holds whole
    // numbers exactly up to 2^53. Sound is routed by SetTargetAudioSource, whose argument is an
    // AudioSource; that class is registered just above.
    binder.Class<VideoPlayer>("VideoPlayer")
        .Base<engine::Component>()
        .Property("clip", &VideoPlayer::Clip,
                  [](VideoPlayer& self, engine::VideoClip* clip) { self.SetClip(SharedAsset(clip)); })
        .Method("Prepare", &VideoPlayer::Prepare)
        .Method("Play", &VideoPlayer::Play)
        .Method("Pause", &VideoPlayer::Pause)
        .Method("Stop", &VideoPlayer::Stop)
        .Method("SetTargetAudioSource", &VideoPlayer::SetTargetAudioSource)
        .Method("GetTargetAudioSource", &VideoPlayer::GetTargetAudioSource)
        .ReadOnly("isPlaying", &VideoPlayer::IsPlaying)
        .ReadOnly("isPaused", &VideoPlayer::IsPaused)
        .ReadOnly("isPrepared", &VideoPlayer::IsPrepared)
        .ReadOnly("time", &VideoPlayer::Time)
        .ReadOnly("frame", [](const VideoPlayer& self) { return static_cast<double>(self.FramesShown()); })
        .ReadOnly("width", &VideoPlayer::Width)
        .ReadOnly("height", &VideoPlayer::Height)
        .Property("isLooping", &VideoPlayer::isLooping)
        .Property("playOnAwake", &VideoPlayer::playOnAwake);
}

// A script callback as the manager keeps it: called once, a failure logged.
std::function<void()> VideoCallback(ScriptFunction callback) {
    // An unset callback has to become an empty std::function. Wrapped in the lambda it would look
    // set to any test for emptiness, and would then call a script function that is not there.
    if (!callback) return nullptr;
    // The callback is moved into the closure, which then owns it until the manager drops the
    // function. std::function requires a copyable closure, so ScriptFunction must stay copyable
    // for this to compile.
    return [callback = std::move(callback)] {
        // The manager's callback type returns nothing, so the outcome of the script call has to be
        // dealt with here; results the script returns are dropped.
        engine::lua::CallStatus status = callback.Call();
        if (status.Failed()) engine::Log::Error("AudioGameMgr.PlayVideo callback: " + status.ErrorText());
    };
}

// A call with an optional argument is registered once per number of arguments, each lambda fixing
// one C++ call, because a member pointer would carry neither default arguments nor a choice of
// overload.
void BindAudio(engine::lua::Binder& binder) {
    // PlaySound has no form without a volume: a script passes two or three arguments. PlayVideo
    // with a nil callback ends in the same call as PlayVideo with just a path, as VideoCallback
    // then returns an empty function. SEnable and MEnable are written through their setters,
    // whereas volume and CLICK_SOUND are data members written directly.
    binder.Class<AudioGameMgr>("AudioGameMgr")
        .Base<GameMgr>()
        .Method("PlayMusic", [](AudioGameMgr& self, const std::string& path) { self.PlayMusic(path); })
        .Method("PlayMusic", [](AudioGameMgr& self, const std::string& path, float v) { self.PlayMusic(path, v); })
        .Method("PlayMusicSet", [](AudioGameMgr& self, const std::string& set) { self.PlayMusicSet(set); })
        .Method("PlayMusicSet", [](AudioGameMgr& self, const std::string& set, float v) { self.PlayMusicSet(set, v); })
        .Method("PauseMusic", &AudioGameMgr::PauseMusic)
        .Method("StopMusic", &AudioGameMgr::StopMusic)
        .Method("BackMusic", &AudioGameMgr::BackMusic)
        .Method("PlayButClickSound", [](AudioGameMgr& self) { self.PlayButClickSound({}); })
        .Method("PlayButClickSound", [](AudioGameMgr& self, const std::string& path) { self.PlayButClickSound(path); })
        .Method("PlaySound", [](AudioGameMgr& self, const std::string& path, float v) { self.PlaySound(path, v); })
        .Method("PlaySound", [](AudioGameMgr& self, const std::string& path, float v,
                                float timescale) { self.PlaySound(path, v, timescale); })
        .Method("PlayLoopSound", [](AudioGameMgr& self, const std::string& key,
                                    const std::string& path) { self.PlayLoopSound(key, path); })
        .Method("PlayLoopSound", [](AudioGameMgr& self, const std::string& key, const std::string& path,
                                    float v) { self.PlayLoopSound(key, path, v); })
        .Method("StopLoopSound", &AudioGameMgr::StopLoopSound)
        .Method("PlayVideo", [](AudioGameMgr& self, const std::string& path) { self.PlayVideo(path, nullptr); })
        .Method("PlayVideo", [](AudioGameMgr& self, const std::string& path,
                                ScriptFunction callback) { self.PlayVideo(path, VideoCallback(std::move(callback))); })
        .Method("StopPlayVideo", &AudioGameMgr::StopPlayVideo)
        .Method("PausePlayVideo", &AudioGameMgr::PausePlayVideo)
        .Property("CLICK_SOUND", &AudioGameMgr::CLICK_SOUND)
        .Property("volume", &AudioGameMgr::volume)
        .Property("SEnable", &AudioGameMgr::SEnable, &AudioGameMgr::SetSEnable)
        .Property("MEnable", &AudioGameMgr::MEnable, &AudioGameMgr::SetMEnable);
}

void BindLanguages(engine::lua::Binder& binder) {
    // Makes a getter that returns a fixed language code whatever instance it is asked on. It
    // captures a view and not the characters, so the constant passed in must live as long as the
    // bindings; the static members of LangGameMgr used below do. The copy into std::string is made
    // on each read.
    auto code = [](std::string_view value) { return [value](const LangGameMgr&) { return std::string(value); }; };
    // The codes are read-only properties of an instance, not statics of the class, so a script
    // needs the manager object to read them. The lambda around Initialize returns nothing to the
    // script.
    binder.Class<LangGameMgr>("LangGameMgr")
        .Base<GameMgr>()
        .Method("Initialize", [](LangGameMgr& self) { self.Initialize(); })
        .Method("Change", &LangGameMgr::Change)
        .Method("Current", [](const LangGameMgr& self) { return self.Current(); })
        .Method("IsDefaultLang", &LangGameMgr::IsDefaultLang)
        .Method("Font", &LangGameMgr::Font)
        .ReadOnly("ZH", code(LangGameMgr::ZH))
        .ReadOnly("HK", code(LangGameMgr::HK))
        .ReadOnly("EN", code(LangGameMgr::EN))
        .ReadOnly("DE", code(LangGameMgr::DE))
        .ReadOnly("ES", code(LangGameMgr::ES))
        .ReadOnly("FR", code(LangGameMgr::FR))
        .ReadOnly("TR", code(LangGameMgr::TR))
        .ReadOnly("KR", code(LangGameMgr::KR));

    // The three language components are bound by their data members alone. Assigning one writes
    // the field, and the binding calls no method of the component afterwards.
    binder.Class<LangUIImage>("LangUIImage")
        .Base<engine::Component>()
        .Property("module", &LangUIImage::module)
        .Property("sprite", &LangUIImage::sprite);
    // Picks its entry by module and index, where the image component has a sprite field instead.
    binder.Class<LangUIText>("LangUIText")
        .Base<engine::Component>()
        .Property("module", &LangUIText::module)
        .Property("index", &LangUIText::index);
    // Has folder in place of the module field the other two share.
    binder.Class<LangUITexture>("LangUITexture")
        .Base<engine::Component>()
        .Property("folder", &LangUITexture::folder)
        .Property("name", &LangUITexture::name);
}

} // namespace

// Component and GameMgr are not registered here yet serve as bases, so the groups that register
// them must have run. None of the three groups uses a class of another as a base.
void BindMedia(engine::lua::Binder& binder) {
    BindPlatformMedia(binder);
    BindAudio(binder);
    BindLanguages(binder);
}

} // namespace skiff::host::bindings
