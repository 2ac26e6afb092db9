// Mixing 32 playing sources into one second of 48 kHz stereo, in blocks of 1,024 frames as an audio
// device asks for them; against a plain loop that sums the same float buffers with their volumes (the
// least any mixer must do). Target: ratio <= 2.
#include "BenchRatio.h"

#include "engine/media/AudioMixer.h"
#include "engine/media/ClipSamples.h"

#include <cmath>
#include <memory>
#include <vector>

using namespace skiff::engine;

namespace {

constexpr int SOURCES = 32;
constexpr int FREQUENCY = 48000;
constexpr size_t BLOCK = 1024;
// Two seconds of sound, 96,000 frames, so one measured pass covers about half a clip.
constexpr size_t CLIP_FRAMES = 2 * FREQUENCY;

// Interleaved stereo, the right channel being the left one negated; index changes the pitch, so no
// two sources carry the same samples.
std::vector<float> Tone(int index) {
    std::vector<float> samples(CLIP_FRAMES * 2);
    for (size_t i = 0; i < CLIP_FRAMES; ++i) {
        float value = 0.02f * std::sin(static_cast<float>(i) * 0.01f * static_cast<float>(index + 1));
        samples[2 * i] = value;
        samples[2 * i + 1] = -value;
    }
    return samples;
}

void BM_Mix(benchmark::State& state) {
    AudioMixer mixer(FREQUENCY);
    std::vector<std::shared_ptr<DecodedSamples>> clips;
    std::vector<float> volumes;
    for (int i = 0; i < SOURCES; ++i) {
        clips.push_back(std::make_shared<DecodedSamples>(Tone(i), 2, FREQUENCY));
        // Volumes run from 0.3 to 0.92 and add up to 19.52; with tones of amplitude 0.02 the sum
        // stays below about 0.4, well inside full scale.
        volumes.push_back(0.3f + 0.02f * static_cast<float>(i));
        auto voice = mixer.AddVoice();
        // Held while the voice is filled in and released at the end of each turn, before the next
        // AddVoice.
        auto lock = mixer.Guard();
        voice->source = clips.back();
        voice->volume = volumes.back();
        // Without looping, the voices would run out of samples after a few passes.
        voice->loop = true;
        voice->state = VoiceState::Playing;
    }
    std::vector<float> out(BLOCK * 2);
    std::vector<size_t> positions(SOURCES, 0);

    skiff::bench::MeasureRatio(
        state, FREQUENCY,
        [&] {
            // 48,000 is not a multiple of 1,024, so this makes 47 calls, 48,128 frames; the
            // floor's loop has the same bounds.
            for (size_t done = 0; done < FREQUENCY; done += BLOCK) mixer.Mix(out);
            benchmark::DoNotOptimize(out.data());
        },
        [&] {
            for (size_t done = 0; done < FREQUENCY; done += BLOCK) {
                std::fill(out.begin(), out.end(), 0.0f);
                for (int s = 0; s < SOURCES; ++s) {
                    auto samples = clips[static_cast<size_t>(s)]->Read(positions[static_cast<size_t>(s)], BLOCK);
                    const float volume = volumes[static_cast<size_t>(s)];
                    for (size_t i = 0; i < samples.size(); ++i) out[i] += samples[i] * volume;
                    // Positions count frames, not floats, and carry over between passes; after
                    // 95,232 the next is 256.
                    positions[static_cast<size_t>(s)] = (positions[static_cast<size_t>(s)] + BLOCK) % CLIP_FRAMES;
                }
                benchmark::DoNotOptimize(out.data());
            }
        });
}
BENCHMARK(BM_Mix)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
