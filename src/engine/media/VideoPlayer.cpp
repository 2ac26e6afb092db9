// The video player's states and its pacing of pictures on the frame clock.
#include "engine/media/VideoPlayer.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/media/AudioSource.h"
#include "engine/media/AudioSystem.h"
#include "engine/media/PcmFeed.h"
#include "engine/media/VideoDecoder.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/RawImage.h"

namespace skiff::engine {

namespace {
// Time stamps are compared with this slack, so a picture due "now" by rounding is shown now.
constexpr double TIME_SLACK = 1e-6;
// Pictures decoded in one frame at most: a long stall catches up over several frames, not in one.
constexpr int MAX_PICTURES_PER_FRAME = 240;
} // namespace

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

std::vector<FieldInfo> VideoPlayer::Fields() {
    return {AssetField("clip", &VideoPlayer::mClip),
            Field("source", &VideoPlayer::source),
            Field("audioOutputMode", &VideoPlayer::audioOutputMode),
            Field("playOnAwake", &VideoPlayer::playOnAwake),
            Field("isLooping", &VideoPlayer::isLooping),
            Field("targetAudioSource", &VideoPlayer::mTargetAudio),
            Field("targetRawImage", &VideoPlayer::mTargetImage)};
}

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> clip) {
    Stop();
    mClip = std::move(clip);
}

void VideoPlayer::SetTargetAudioSource(int track, AudioSource* audio) {
    if (track == 0) mTargetAudio = Ref<AudioSource>(audio);
}

AudioSource* VideoPlayer::GetTargetAudioSource(int track) const { return track == 0 ? mTargetAudio.Get() : nullptr; }

int VideoPlayer::Width() const {
    if (mDecoder != nullptr) return mDecoder->Width();
    return mClip != nullptr ? mClip->Width() : 0;
}

int VideoPlayer::Height() const {
    if (mDecoder != nullptr) return mDecoder->Height();
    return mClip != nullptr ? mClip->Height() : 0;
}

void VideoPlayer::OnEnable() {
    if (playOnAwake && mClip != nullptr) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Fail(const std::string& reason) {
    CloseDecoder();
    mState = State::Failed;
    std::string name = mClip != nullptr ? mClip->Name() : std::string();
    Log::Error("VideoPlayer '" + GetScreenObject().Name() + "': video '" + name + "' " + reason);
    // Last: a handler may destroy the player's object.
    errorReceived.Invoke(*this, reason);
}

void VideoPlayer::Prepare() {
    if (mState == State::Preparing || IsPrepared()) return;
    if (source != VideoSource::VideoClip) return Fail("cannot play: only video clips are supported as a source");
    if (mClip == nullptr || !mClip->IsAlive()) return Fail("cannot play: there is no video clip");
    auto bytes = std::make_shared<std::vector<uint8_t>>(mClip->Bytes().begin(), mClip->Bytes().end());

    AudioSource* audio = nullptr;
    if (audioOutputMode == VideoAudioOutputMode::AudioSource) {
        audio = mTargetAudio.Get();
    } else if (audioOutputMode == VideoAudioOutputMode::Direct) {
        audio = GetScreenObject().GetComponent<AudioSource>();
        if (audio == nullptr) audio = &GetScreenObject().AddComponent<AudioSource>();
        mTargetAudio = Ref<AudioSource>(audio);
    }
    AudioSystem& sound = AudioSystem::Of(GetApp());
    auto decoder = VideoDecoder::Open(bytes, audio != nullptr ? sound.Mixer().Frequency() : 0);
    if (!decoder) return Fail("does not decode: " + decoder.ErrorText());
    mDecoder = std::move(*decoder);

    if (mTexture == nullptr || mTexture->Width() != mDecoder->Width() || mTexture->Height() != mDecoder->Height())
        mTexture = std::make_shared<Texture>(mDecoder->Width(), mDecoder->Height(), mClip->Name());
    RawImage* image = mTargetImage.Get();
    if (image == nullptr) image = GetScreenObject().GetComponentInChildren<RawImage>(true);
    if (image != nullptr) image->SetTexture(mTexture);

    mFeed = audio != nullptr && mDecoder->HasAudio()
                ? std::make_shared<PcmFeed>(AudioMixer::OUTPUT_CHANNELS, sound.Mixer().Frequency())
                : nullptr;
    mHavePending = false;
    mState = State::Preparing;
}

void VideoPlayer::Play() {
    if (mState == State::Playing) return;
    if (mState == State::Paused) {
        mState = State::Playing;
        if (AudioSource* audio = mTargetAudio.Get()) audio->UnPause();
        return;
    }
    if (mState != State::Prepared) {
        mPlayWhenPrepared = true;
        if (mState != State::Preparing) Prepare();
        return;
    }
    mPlayWhenPrepared = false;
    mState = State::Playing;
    mTime = 0;
    mFramesShown = 0;
    if (AudioSource* audio = mTargetAudio.Get(); audio != nullptr && mFeed != nullptr) audio->PlayStream(mFeed);
    AdvancePictures(0);
}

void VideoPlayer::Pause() {
    if (mState != State::Playing) return;
    mState = State::Paused;
    if (AudioSource* audio = mTargetAudio.Get()) audio->Pause();
}

void VideoPlayer::Stop() {
    if (mState == State::Idle) return;
    if (AudioSource* audio = mTargetAudio.Get(); audio != nullptr && mFeed != nullptr) audio->Stop();
    CloseDecoder();
    mState = State::Idle;
    mPlayWhenPrepared = false;
    mTime = 0;
}

void VideoPlayer::CloseDecoder() {
    mDecoder.reset();
    mFeed.reset();
    mHavePending = false;
}

void VideoPlayer::Update() {
    if (mState == State::Preparing) {
        mState = State::Prepared;
        Ref<VideoPlayer> self(this);
        // A player that starts by itself is already playing when its completion is announced, so a
        // handler that watches "is playing" sees the movie running.
        if (mPlayWhenPrepared || playOnAwake) Play();
        if (self) prepareCompleted.Invoke(*this);
        return;
    }
    if (mState != State::Playing) return;
    mTime += GetApp().GetClock().DeltaTime();
    AdvancePictures(mTime);
}

void VideoPlayer::FeedAudio(std::span<const float> samples) {
    if (mFeed == nullptr) return;
    auto lock = AudioSystem::Of(GetApp()).Mixer().Guard();
    mFeed->Push(samples);
}

// Shows every picture whose time has come (converting only the last one due), and ends the clip one
// picture's duration after its last picture.
void VideoPlayer::AdvancePictures(double until) {
    const double period = 1.0 / mDecoder->FrameRate();
    auto audio = [this](std::span<const float> samples) { FeedAudio(samples); };
    for (int count = 0; count < MAX_PICTURES_PER_FRAME && mState == State::Playing; ++count) {
        if (!mHavePending) {
            VideoDecoder::Step step = mDecoder->Next(audio);
            if (step == VideoDecoder::Step::Failed) return Fail("stopped decoding: " + mDecoder->LastError());
            if (step == VideoDecoder::Step::End) {
                if (until + TIME_SLACK >= mNextPicture + period || mFramesShown == 0) ReachEnd();
                return;
            }
            mHavePending = true;
            // Pictures are timed from the first one, whatever the container's first time stamp.
            if (mFramesShown == 0) mFirstPictureTime = mDecoder->PictureTime();
            mNextPicture = std::max(0.0, mDecoder->PictureTime() - mFirstPictureTime);
        }
        if (mNextPicture > until + TIME_SLACK) return;
        mHavePending = false;
        ++mFramesShown;
        if (mNextPicture + period > until + TIME_SLACK) ShowPicture();
    }
}

// Converts the picture straight into the texture, so a picture costs one conversion and no copy.
void VideoPlayer::ShowPicture() {
    mDecoder->ConvertPicture(mTexture->MutablePixels());
    mTexture->Apply();
}

// The events come last: a handler may destroy the player's object.
void VideoPlayer::ReachEnd() {
    if (isLooping && mDecoder->Rewind()) {
        mTime = 0;
        mFramesShown = 0;
        mHavePending = false;
        loopPointReached.Invoke(*this);
        return;
    }
    // The sound plays out what it has; the picture stays on the last frame.
    if (mFeed != nullptr) {
        auto lock = AudioSystem::Of(GetApp()).Mixer().Guard();
        mFeed->Close();
    }
    mDecoder.reset();
    mHavePending = false;
    mState = State::Idle;
    loopPointReached.Invoke(*this);
}

} // namespace skiff::engine
