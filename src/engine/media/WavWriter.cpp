// WAV writing over libsndfile.
#include "engine/media/WavWriter.h"

#include <sndfile.h>

namespace skiff::engine {

// Opens the file through libsndfile and hands the handle to the returned writer, which owns it
// until its destructor closes it.
Result<std::unique_ptr<WavWriter>> WavWriter::Create(const std::string& path, int channels, int frequency) {
    SF_INFO info{};
    info.channels = channels;
    info.samplerate = frequency;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A failed open leaves no handle to ask, so the null argument fetches the library's own last
    // error.
    if (file == nullptr) return MakeError("cannot write the sound file '" + path + "': " + sf_strerror(nullptr));
    // Saturate instead of letting the float to integer conversion wrap around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::unique_ptr<WavWriter>(new WavWriter(file, path, channels));
}

WavWriter::~WavWriter() { sf_close(mFile); }

bool WavWriter::Write(std::span<const float> samples) {
    // The division drops an incomplete last frame: five stereo samples give two frames, and the
    // fifth is not written.
    auto frames = static_cast<sf_count_t>(samples.size() / static_cast<size_t>(mChannels));
    return sf_writef_float(mFile, samples.data(), frames) == frames;
}

} // namespace skiff::engine
