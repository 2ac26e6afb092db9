// The mix: a direct sum for voices at the output rate and pitch 1, linear-interpolation resampling for
// the rest, then one clamp of the sum.
#include "engine/media/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {

// The left and right value of one source frame: mono feeds both sides; beyond two channels, the first two.
inline void FrameSides(const float* frame, int channels, float& left, float& right) {
    left = frame[0];
    right = channels > 1 ? frame[1] : frame[0];
}

} // namespace

AudioMixer::AudioMixer(int frequency) : mFrequency(std::max(frequency, 1)) {}

std::shared_ptr<Voice> AudioMixer::AddVoice() {
    auto voice = std::make_shared<Voice>();
    auto lock = Guard();
    mVoices.push_back(voice);
    return voice;
}

void AudioMixer::RemoveVoice(const std::shared_ptr<Voice>& voice) {
    auto lock = Guard();
    std::erase(mVoices, voice);
}

void AudioMixer::Mix(std::span<float> out) {
    auto lock = Guard();
    MixLocked(out);
}

void AudioMixer::MixLocked(std::span<float> out) {
    std::fill(out.begin(), out.end(), 0.0f);
    std::span<float> frames = out.first(out.size() - out.size() % OUTPUT_CHANNELS);
    for (const auto& voice : mVoices) {
        if (voice->state == VoiceState::Playing && voice->source != nullptr) MixVoice(*voice, frames);
    }
    // A clip may hold NaN or infinite samples (a damaged float WAV): infinities saturate like any loud
    // sum, and a NaN, which would poison every later stage, becomes silence.
    for (float& sample : frames) sample = sample == sample ? std::clamp(sample, -1.0f, 1.0f) : 0.0f;
    mFramesMixed += frames.size() / OUTPUT_CHANNELS;
}

// Adds the voice into `out` and advances it. At the end of its source a looping voice starts again from
// the beginning, a live feed that may still grow waits (silence, no stop), anything else stops and rewinds.
void AudioMixer::MixVoice(Voice& voice, std::span<float> out) {
    SampleSource& source = *voice.source;
    const int channels = source.Channels();
    const auto stride = static_cast<size_t>(channels);
    const float volume = voice.volume;
    const double step = static_cast<double>(source.Frequency()) * voice.pitch / mFrequency;
    if (step <= 0 || volume < 0) return;
    const size_t total = out.size() / OUTPUT_CHANNELS;
    size_t done = 0;
    // Each pass either produces frames or reaches the end of the source; a source that keeps answering
    // with nothing (a decoder that fails mid-way) is given up after a few passes instead of spinning.
    int idlePasses = 0;
    while (done < total) {
        float* target = out.data() + done * OUTPUT_CHANNELS;
        const size_t wanted = total - done;
        bool ended = false;
        if (step == 1.0 && voice.position == std::floor(voice.position)) {
            auto first = static_cast<uint64_t>(voice.position);
            std::span<const float> view = source.Read(first, wanted);
            size_t got = view.size() / stride;
            if (channels == 2) {
                for (size_t i = 0; i < got * 2; ++i) target[i] += view[i] * volume;
            } else {
                for (size_t i = 0; i < got; ++i) {
                    float left, right;
                    FrameSides(view.data() + i * stride, channels, left, right);
                    target[2 * i] += left * volume;
                    target[2 * i + 1] += right * volume;
                }
            }
            done += got;
            voice.position += static_cast<double>(got);
            ended = got == 0;
        } else {
            auto base = static_cast<uint64_t>(voice.position);
            double offset = voice.position - static_cast<double>(base);
            auto needed = static_cast<size_t>(offset + step * static_cast<double>(wanted - 1)) + 2;
            std::span<const float> view = source.Read(base, needed);
            size_t available = view.size() / stride;
            // At the true end of the data the last frame is held for the interpolation; at the end of a
            // block the next read continues from the block's last frame.
            bool atEnd = base + available >= source.Frames();
            size_t produced = 0;
            while (produced < wanted) {
                auto index = static_cast<size_t>(offset);
                if (index >= available || (!atEnd && index + 1 >= available)) break;
                float fraction = static_cast<float>(offset - static_cast<double>(index));
                float left0, right0, left1, right1;
                FrameSides(view.data() + index * stride, channels, left0, right0);
                if (index + 1 < available) {
                    FrameSides(view.data() + (index + 1) * stride, channels, left1, right1);
                } else {
                    left1 = left0;
                    right1 = right0;
                }
                target[2 * produced] += (left0 + (left1 - left0) * fraction) * volume;
                target[2 * produced + 1] += (right0 + (right1 - right0) * fraction) * volume;
                ++produced;
                offset += step;
            }
            done += produced;
            voice.position = static_cast<double>(base) + offset;
            ended = produced == 0;
        }
        if (!ended) {
            idlePasses = 0;
            continue;
        }
        if (source.Growing()) return; // a live feed behind: silence until more frames come
        if (++idlePasses > 2) {
            voice.state = VoiceState::Stopped;
            voice.position = 0;
            return;
        }
        if (voice.position < static_cast<double>(source.Frames())) continue;
        if (voice.loop && source.Frames() > 0) {
            voice.position = std::fmod(voice.position, static_cast<double>(source.Frames()));
            continue;
        }
        voice.state = VoiceState::Stopped;
        voice.position = 0;
        return;
    }
}

} // namespace skiff::engine
