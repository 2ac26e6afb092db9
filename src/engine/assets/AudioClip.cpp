// AudioClip over libsndfile's virtual I/O: the decoder reads the clip's bytes in memory, never a file.
#include "engine/assets/AudioClip.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace skiff::engine {

namespace {

struct MemoryStream {
    std::span<const uint8_t> bytes;
    sf_count_t position = 0;
};

sf_count_t StreamLength(void* user) { return static_cast<sf_count_t>(static_cast<MemoryStream*>(user)->bytes.size()); }

sf_count_t StreamSeek(sf_count_t offset, int whence, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    auto size = static_cast<sf_count_t>(stream->bytes.size());
    sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? stream->position : size;
    // Overflow-safe: both are bounded by the byte count or by what the decoder passes.
    if (offset > 0 && base > INT64_MAX - offset) return -1;
    sf_count_t target = base + offset;
    if (target < 0) return -1;
    stream->position = std::min(target, size);
    return stream->position;
}

sf_count_t StreamRead(void* out, sf_count_t count, void* user) {
    auto* stream = static_cast<MemoryStream*>(user);
    auto size = static_cast<sf_count_t>(stream->bytes.size());
    if (count <= 0 || stream->position >= size) return 0;
    sf_count_t n = std::min(count, size - stream->position);
    std::memcpy(out, stream->bytes.data() + stream->position, static_cast<size_t>(n));
    stream->position += n;
    return n;
}

sf_count_t StreamWrite(const void*, sf_count_t, void*) { return 0; }

sf_count_t StreamTell(void* user) { return static_cast<MemoryStream*>(user)->position; }

// An open decoder on a byte span; the span must outlive it.
class SoundReader {
public:
    explicit SoundReader(std::span<const uint8_t> bytes) : mStream{bytes} {
        std::memset(&mInfo, 0, sizeof mInfo);
        SF_VIRTUAL_IO io{StreamLength, StreamSeek, StreamRead, StreamWrite, StreamTell};
        mFile = sf_open_virtual(&io, SFM_READ, &mInfo, &mStream);
    }
    ~SoundReader() {
        if (mFile != nullptr) sf_close(mFile);
    }
    SoundReader(const SoundReader&) = delete;
    SoundReader& operator=(const SoundReader&) = delete;

    bool Open() const { return mFile != nullptr; }
    std::string ErrorText() const { return sf_strerror(mFile); }
    const SF_INFO& Info() const { return mInfo; }
    SNDFILE* File() const { return mFile; }

private:
    MemoryStream mStream;
    SF_INFO mInfo;
    SNDFILE* mFile = nullptr;
};

constexpr int MAX_FREQUENCY = 768000;

} // namespace

Result<std::shared_ptr<AudioClip>> AudioClip::Load(std::vector<uint8_t> bytes, std::string name) {
    auto fail = [&](const std::string& what) { return MakeError("audio clip '" + name + "': " + what); };
    if (bytes.empty()) return fail("no bytes");
    SoundReader reader(bytes);
    if (!reader.Open()) return fail("not a sound libsndfile can read (" + reader.ErrorText() + ")");
    const SF_INFO& info = reader.Info();
    if (info.channels <= 0 || info.channels > MAX_CHANNELS) return fail(std::to_string(info.channels) + " channels");
    if (info.samplerate <= 0 || info.samplerate > MAX_FREQUENCY)
        return fail("sample rate " + std::to_string(info.samplerate));
    if (info.frames < 0 ||
        static_cast<uint64_t>(info.frames) > MAX_DECODED_SAMPLES / static_cast<uint64_t>(info.channels)) {
        return fail(std::to_string(info.frames) + " frames declared, more than the limit");
    }
    int channels = info.channels;
    int frequency = info.samplerate;
    auto frames = static_cast<uint64_t>(info.frames);
    return std::make_shared<AudioClip>(std::move(bytes), channels, frequency, frames, std::move(name));
}

Result<std::vector<float>> AudioClip::DecodeSamples(uint64_t firstFrame, uint64_t frameCount) const {
    auto fail = [&](const std::string& what) { return MakeError("audio clip '" + Name() + "': " + what); };
    if (!IsAlive()) return fail("the clip was destroyed");
    if (firstFrame > mSamples) return fail("frame " + std::to_string(firstFrame) + " is past the end");
    frameCount = std::min(frameCount, mSamples - firstFrame);
    SoundReader reader(mBytes);
    if (!reader.Open()) return fail("cannot reopen the sound (" + reader.ErrorText() + ")");
    // The header was checked at load; a second open of the same bytes must agree with it.
    if (reader.Info().channels != mChannels) return fail("channel count changed between reads");
    if (firstFrame > 0 && sf_seek(reader.File(), static_cast<sf_count_t>(firstFrame), SEEK_SET) < 0) {
        return fail("cannot seek to frame " + std::to_string(firstFrame));
    }
    // The vector grows with what the decoder really delivers, so a header that promises hours of sound
    // over a few bytes costs no more than those bytes decode to.
    const auto channels = static_cast<size_t>(mChannels);
    constexpr uint64_t BLOCK_FRAMES = 65536;
    std::vector<float> samples;
    samples.reserve(static_cast<size_t>(std::min<uint64_t>(frameCount, BLOCK_FRAMES)) * channels);
    uint64_t done = 0;
    // A decoder may deliver fewer frames than the header promised (a cut file); the result then ends
    // where the sound does.
    while (done < frameCount) {
        uint64_t want = std::min<uint64_t>(frameCount - done, BLOCK_FRAMES);
        samples.resize(static_cast<size_t>(done + want) * channels);
        sf_count_t got = sf_readf_float(reader.File(), samples.data() + done * channels, static_cast<sf_count_t>(want));
        if (got <= 0) break;
        done += static_cast<uint64_t>(got);
    }
    if (sf_error(reader.File()) != SF_ERR_NO_ERROR) return fail("decoding failed (" + reader.ErrorText() + ")");
    samples.resize(static_cast<size_t>(done) * channels);
    return samples;
}

} // namespace skiff::engine
