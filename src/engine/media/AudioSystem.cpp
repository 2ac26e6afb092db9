// The app's sound output: the frame clock's null sink, the WAV capture and the SDL2 device.
#include "engine/media/AudioSystem.h"

#include "engine/assets/AudioClip.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/media/ClipSamples.h"
#include "engine/media/SdlAudioOutput.h"
#include "engine/media/WavWriter.h"

namespace skiff::engine {

namespace {
// One frame of the loop mixes at most this much, so a long stall does not allocate seconds of buffer.
constexpr double MAX_FRAME_SECONDS = 0.5;
} // namespace

AudioSystem::AudioSystem(App& app)
    : mApp(app), mHookToken(app.AddPhaseHook(FramePhase::Render, [this] { MixFrame(); })) {}

AudioSystem::~AudioSystem() {
    mDevice.reset();
    mApp.RemovePhaseHook(mHookToken);
}

AudioSystem& AudioSystem::Of(App& app) { return app.Extension<AudioSystem>(); }

std::shared_ptr<SampleSource> AudioSystem::SamplesFor(const AudioClip& clip) {
    if (clip.Length() > STREAM_ABOVE_SECONDS) {
        if (auto stream = StreamedSamples::Open(clip)) return stream;
        return std::make_shared<DecodedSamples>(std::vector<float>{}, clip.Channels(), clip.Frequency());
    }
    // Entries of clips that nobody plays any more are swept here, so the map stays as small as the set
    // of clips in use.
    std::erase_if(mDecoded, [](const auto& entry) { return entry.second.expired(); });
    if (auto it = mDecoded.find(clip.InstanceId()); it != mDecoded.end()) {
        if (auto shared = it->second.lock()) return shared;
    }
    auto decoded = DecodedSamples::Decode(clip);
    mDecoded[clip.InstanceId()] = decoded;
    return decoded;
}

Result<void> AudioSystem::StartCapture(const std::string& path) {
    auto writer = SKIFF_TRY(WavWriter::Create(path, AudioMixer::OUTPUT_CHANNELS, mMixer.Frequency()));
    auto lock = mMixer.Guard();
    mCapture = std::move(writer);
    return {};
}

void AudioSystem::StopCapture() {
    std::unique_ptr<WavWriter> finished;
    {
        auto lock = mMixer.Guard();
        finished = std::move(mCapture);
    }
}

bool AudioSystem::OpenDevice() {
    if (mDevice != nullptr) return true;
    std::string problem;
    mDevice = SdlAudioOutput::Open(
        mMixer.Frequency(), [this](std::span<float> out) { MixAndCapture(out); }, problem);
    if (mDevice == nullptr) {
        Log::Warning("audio: no audio device (" + problem + "); sound is mixed on the frame clock instead");
        return false;
    }
    Log::Info("audio: playing through the '" + mDevice->DriverName() + "' device");
    return true;
}

void AudioSystem::CloseDevice() { mDevice.reset(); }

void AudioSystem::MixAndCapture(std::span<float> out) {
    auto lock = mMixer.Guard();
    mMixer.MixLocked(out);
    if (mCapture != nullptr && !mCapture->Write(out)) {
        Log::Error("audio: writing '" + mCapture->Path() + "' failed; the capture stops");
        mCapture.reset();
    }
}

void AudioSystem::MixFrame() {
    if (mDevice != nullptr) return;
    mOwedFrames += std::min<double>(mApp.GetClock().UnscaledDeltaTime(), MAX_FRAME_SECONDS) * mMixer.Frequency();
    auto frames = static_cast<size_t>(mOwedFrames);
    if (frames == 0) return;
    mOwedFrames -= static_cast<double>(frames);
    mBuffer.resize(frames * AudioMixer::OUTPUT_CHANNELS);
    MixAndCapture(mBuffer);
}

} // namespace skiff::engine
