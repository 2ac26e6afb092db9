// Fuzz target: audio clip assets (WAV, Ogg and the other formats libsndfile reads). A clip that loads
// must decode its first frames, and a read past its end must be refused or empty, never out of bounds.
#include "engine/assets/AudioClip.h"
#include "fuzz/FuzzQuiet.h"

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace skiff::engine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    skiff::fuzz::QuietLog();
    auto clip = AudioClip::Load(std::vector<uint8_t>(data, data + size), "fuzz");
    if (!clip.Ok()) return 0;
    const auto& audio = **clip;
    if (audio.Channels() < 1 || audio.Channels() > AudioClip::MAX_CHANNELS || audio.Frequency() <= 0) __builtin_trap();
    uint64_t frames = std::min<uint64_t>(audio.Samples(), 4096);
    auto samples = audio.DecodeSamples(0, frames);
    if (samples.Ok() && samples->size() > frames * static_cast<uint64_t>(audio.Channels())) __builtin_trap();
    (void)audio.DecodeSamples(audio.Samples(), 16);
    return 0;
}
