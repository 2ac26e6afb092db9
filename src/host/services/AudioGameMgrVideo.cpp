// The audio manager's full-screen videos: the template instance on the guide layer, its preparation, the
// watch that ends the video as soon as its player stops playing, and the finish.
#include "engine/object/World.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/resources/TemplateAsset.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/Util.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"

namespace skiff::host {

namespace {
constexpr const char* VIDEO_ROUTINE = "video";
} // namespace

engine::VideoPlayer* AudioGameMgr::CurrentVideoPlayer() const {
    engine::ScreenObject* object = videoplayer.Get();
    return object != nullptr ? object->GetComponentInChildren<engine::VideoPlayer>(true) : nullptr;
}

void AudioGameMgr::PlayVideo(const std::string& path, std::function<void()> callback) {
    AssetGameMgr* assets = MgrUtil::GetAssetGameMgr();
    SKIFF_LOG_RETURN_IF(assets == nullptr, engine::Log::Error,
                        "AudioGameMgr: no asset-bundle manager, the video '" + path + "' cannot be shown");
    // A missing template is logged by the asset manager; one that is not a screen-object template cannot
    // be shown.
    auto source = assets->LoadAsset<TemplateAsset>(VIDEO_TEMPLATE);
    SKIFF_LOG_RETURN_IF(source == nullptr, engine::Log::Error,
                        "AudioGameMgr: '" + std::string(VIDEO_TEMPLATE) + "' is not a template, the video '" + path +
                            "' cannot be shown");
    DepthGameMgr* depth = MgrUtil::GetDepthGameMgr();
    engine::Transform* guide = depth != nullptr ? depth->UIGuide() : nullptr;
    engine::ScreenObject* instance =
        assets->Instantiate(GetWorld(), *source, guide != nullptr ? &guide->GetScreenObject() : nullptr);
    if (instance == nullptr) return;
    instance->GetTransform().SetLocalScale(engine::Vector3::One());
    videoplayer = engine::Ref<engine::ScreenObject>(instance);
    std::shared_ptr<engine::VideoClip> clip = assets->LoadVideoClip(path);
    videoplaycallback = std::move(callback);

    engine::VideoPlayer* player = instance->GetComponentInChildren<engine::VideoPlayer>(true);
    engine::AudioSource* sound = instance->GetComponentInChildren<engine::AudioSource>(true);
    if (player == nullptr || sound == nullptr) {
        // Without them nothing would ever end the video: it is taken down again at once.
        engine::Log::Error("AudioGameMgr: '" + std::string(VIDEO_TEMPLATE) + "' has no " +
                           (player == nullptr ? "video player" : "audio source") + ", the video '" + path +
                           "' cannot be shown");
        FinishVideo();
        return;
    }
    player->source = engine::VideoSource::VideoClip;
    player->audioOutputMode = engine::VideoAudioOutputMode::AudioSource;
    player->SetTargetAudioSource(0, sound);
    player->SetClip(clip);
    player->prepareCompleted.AddListener([this](engine::VideoPlayer&) { OnVideoPrepared(); });
    // A clip that does not decode never finishes preparing; the video is taken down in the next frame
    // rather than left covering the screen.
    player->errorReceived.AddListener(
        [this](engine::VideoPlayer&, const std::string&) { StartRoutine(FinishVideoNextFrame(), VIDEO_ROUTINE); });
    player->Prepare();
}

void AudioGameMgr::OnVideoPrepared() {
    Util::Log("开始播放");
    if (engine::AudioSource* channel = audio.Get()) channel->Pause();
    StartRoutine(WatchVideo(), VIDEO_ROUTINE);
}

engine::Routine AudioGameMgr::WatchVideo() {
    for (;;) {
        engine::VideoPlayer* player = CurrentVideoPlayer();
        if (player == nullptr || !player->IsPlaying()) break;
        co_await engine::NextFrame{};
    }
    Util::Log("播放完成");
    FinishVideo();
}

engine::Routine AudioGameMgr::FinishVideoNextFrame() {
    co_await engine::NextFrame{};
    FinishVideo();
}

void AudioGameMgr::FinishVideo() {
    engine::ScreenObject* object = videoplayer.Get();
    videoplayer = {};
    if (object == nullptr) return;
    GetWorld().DestroyImmediate(*object);
    if (engine::AudioSource* channel = audio.Get()) channel->UnPause();
    std::function<void()> callback = std::move(videoplaycallback);
    videoplaycallback = nullptr;
    if (callback) callback();
}

void AudioGameMgr::StopPlayVideo() {
    if (videoplayer.Get() == nullptr) return;
    Util::Log("停止播放");
    if (engine::VideoPlayer* player = CurrentVideoPlayer()) player->Stop();
}

void AudioGameMgr::PausePlayVideo() {
    if (videoplayer.Get() == nullptr) return;
    Util::Log("暂停播放");
    if (engine::VideoPlayer* player = CurrentVideoPlayer()) player->Pause();
}

} // namespace skiff::host
