#pragma once
// VideoPlayer: plays a video clip into a texture that a raw image shows, its sound track through an
// audio source. Prepare opens the decoder and raises prepareCompleted in the next frame (a player with
// playOnAwake has started by then); playing paces pictures on the frame clock's game time, decoding
// the frames that fell due and converting only the last of them; the end of the clip raises
// loopPointReached and stops (or starts again when looping). A clip that does not decode raises
// errorReceived instead, logged.

#include "engine/assets/Texture.h"
#include "engine/assets/VideoClip.h"
#include "engine/media/AudioSource.h"
#include "engine/object/Component.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/UiEvent.h"

#include <memory>
#include <string>
#include <vector>

namespace skiff::engine {

class PcmFeed;
class VideoDecoder;

enum class VideoSource { VideoClip = 0, Url = 1 };
enum class VideoAudioOutputMode { None = 0, AudioSource = 1, Direct = 2 };

class VideoPlayer : public Component {
    SKIFF_COMPONENT(VideoPlayer)
public:
    VideoPlayer();
    ~VideoPlayer() override;

    // ---- Set-up ----
    VideoSource source = VideoSource::VideoClip;
    VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::AudioSource;
    // Starts playing by itself once prepared (and when enabled with a clip).
    bool playOnAwake = true;
    bool isLooping = false;

    std::shared_ptr<VideoClip> Clip() const { return mClip; }
    // Setting a clip stops the player and drops what was prepared.
    void SetClip(std::shared_ptr<VideoClip> clip);
    // The sound track goes to this source (track 0 is the only one played).
    void SetTargetAudioSource(int track, AudioSource* audio);
    AudioSource* GetTargetAudioSource(int track) const;
    // The raw image that shows the pictures; without one, the first raw image in the player's own tree.
    void SetTargetRawImage(RawImage* image) { mTargetImage = Ref<RawImage>(image); }

    // ---- Control ----
    void Prepare();
    bool IsPrepared() const { return mState == State::Prepared || mState == State::Playing || mState == State::Paused; }
    void Play();
    void Pause();
    void Stop();
    bool IsPlaying() const { return mState == State::Playing; }
    bool IsPaused() const { return mState == State::Paused; }

    // Seconds of the picture on show; pictures shown since the last start.
    double Time() const { return mTime; }
    uint64_t FramesShown() const { return mFramesShown; }
    int Width() const;
    int Height() const;
    // The texture the pictures land in (nullptr until prepared).
    std::shared_ptr<Texture> PictureTexture() const { return mTexture; }

    UiEvent<VideoPlayer&> prepareCompleted;
    UiEvent<VideoPlayer&> loopPointReached;
    UiEvent<VideoPlayer&, const std::string&> errorReceived;

    static std::vector<FieldInfo> Fields();

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    enum class State { Idle, Preparing, Prepared, Playing, Paused, Failed };

    void Fail(const std::string& reason);
    void AdvancePictures(double until);
    void ReachEnd();
    void ShowPicture();
    void FeedAudio(std::span<const float> samples);
    void CloseDecoder();

    std::shared_ptr<VideoClip> mClip;
    std::unique_ptr<VideoDecoder> mDecoder;
    std::shared_ptr<Texture> mTexture;
    std::shared_ptr<PcmFeed> mFeed;
    Ref<AudioSource> mTargetAudio;
    Ref<RawImage> mTargetImage;
    State mState = State::Idle;
    bool mPlayWhenPrepared = false;
    bool mPrepareAnnounced = false;
    double mTime = 0;        // playback clock, seconds of game time since the start
    double mNextPicture = 0; // time of the picture decoded but not yet shown
    double mFirstPictureTime = 0;
    bool mHavePending = false;
    uint64_t mFramesShown = 0;
};

} // namespace skiff::engine
