// Fuzz target: sound files from outside bytes through the clip loader, the whole decode, the streamed
// decode and the mixer's resampling. Whatever the bytes claim, nothing may crash, hang or read past the
// decoded frames.
#include "engine/assets/AudioClip.h"
#include "engine/media/AudioMixer.h"
#include "engine/media/ClipSamples.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace skiff::engine;
    auto clip = AudioClip::Load(std::vector<uint8_t>(data, data + size), "fuzz");
    if (!clip) return 0;
    auto decoded = DecodedSamples::Decode(*clip.Value());
    if (decoded->Frames() > clip.Value()->Samples() + 1) __builtin_trap(); // more frames than the header allows
    if (auto streamed = StreamedSamples::Open(*clip.Value())) {
        for (uint64_t first : {uint64_t{0}, uint64_t{StreamedSamples::BLOCK_FRAMES - 1}, uint64_t{3}}) {
            auto view = streamed->Read(first, 4096);
            if (view.size() % static_cast<size_t>(streamed->Channels()) != 0) __builtin_trap();
        }
    }
    AudioMixer mixer(48000);
    auto voice = mixer.AddVoice();
    {
        auto lock = mixer.Guard();
        voice->source = decoded;
        voice->pitch = 1.7f;
        voice->loop = true;
        voice->state = VoiceState::Playing;
    }
    std::vector<float> out(2 * 2048);
    mixer.Mix(out);
    for (float sample : out)
        if (!(sample >= -1.0f && sample <= 1.0f)) __builtin_trap();
    return 0;
}
