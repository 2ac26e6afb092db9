// Decoded and streamed clip samples over libsndfile.
#include "engine/media/ClipSamples.h"

#include "engine/io/Log.h"

#include <sndfile.h>

#include <algorithm>
#include <cstring>

namespace skiff::engine {

// ---- Decoded whole ----

DecodedSamples::DecodedSamples(std::vector<float> samples, int channels, int frequency)
    : mSamples(std::move(samples)), mChannels(std::max(channels, 1)), mFrequency(std::max(frequency, 1)) {
    // A cut last frame (fewer floats than channels) is dropped rather than read past.
    mSamples.resize(mSamples.size() - mSamples.size() % static_cast<size_t>(mChannels));
}

// Never returns null: a failed decode becomes an empty source with the clip's channels and rate,
// so callers need no separate error path.
std::shared_ptr<DecodedSamples> DecodedSamples::Decode(const AudioClip& clip) {
    auto samples = clip.DecodeAll();
    if (!samples) {
        Log::Error("audio: " + samples.ErrorText() + "; the clip plays as silence");
        return std::make_shared<DecodedSamples>(std::vector<float>{}, clip.Channels(), clip.Frequency());
    }
    return std::make_shared<DecodedSamples>(std::move(*samples), clip.Channels(), clip.Frequency());
}

// Returns a view into mSamples, valid while this object lives, and shorter than asked near the
// end. With 100 stereo frames, Read(90, 32) gives 10 frames: 20 floats from float 180 on.
std::span<const float> DecodedSamples::Read(uint64_t first, size_t count) {
    uint64_t frames = Frames();
    // This check comes before the subtraction below, which would wrap around for a start past the
    // end.
    if (first >= frames) return {};
    size_t available = static_cast<size_t>(std::min<uint64_t>(count, frames - first));
    auto channels = static_cast<size_t>(mChannels);
    return std::span<const float>(mSamples).subspan(static_cast<size_t>(first) * channels, available * channels);
}

// ---- Streamed ----

struct StreamedSamples::Decoder {
    // An own copy of the encoded file, since libsndfile reads from it through the callbacks for as
    // long as the stream is open.
    std::vector<uint8_t> bytes;
    // Counted in bytes of the encoded file, not in audio frames.
    sf_count_t position = 0;
    SF_INFO info{};
    SNDFILE* file = nullptr;

    ~Decoder() {
        // The destructor body runs before the members are destroyed, so the bytes still exist
        // while libsndfile closes.
        if (file != nullptr) sf_close(file);
    }

    static sf_count_t Length(void* user) { return static_cast<sf_count_t>(static_cast<Decoder*>(user)->bytes.size()); }
    static sf_count_t Seek(sf_count_t offset, int whence, void* user) {
        auto* self = static_cast<Decoder*>(user);
        auto size = static_cast<sf_count_t>(self->bytes.size());
        sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? self->position : size;
        // Tested before adding, because signed overflow is undefined.
        if (offset > 0 && base > INT64_MAX - offset) return -1;
        sf_count_t target = base + offset;
        if (target < 0) return -1;
        // A target past the end is held at the size: from 950 of 1000 bytes, a step of 100 lands
        // on 1000.
        self->position = std::min(target, size);
        return self->position;
    }
    static sf_count_t ReadBytes(void* out, sf_count_t count, void* user) {
        auto* self = static_cast<Decoder*>(user);
        auto size = static_cast<sf_count_t>(self->bytes.size());
        // Zero tells libsndfile that the data has ended.
        if (count <= 0 || self->position >= size) return 0;
        sf_count_t n = std::min(count, size - self->position);
        std::memcpy(out, self->bytes.data() + self->position, static_cast<size_t>(n));
        self->position += n;
        return n;
    }
    static sf_count_t Write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return static_cast<Decoder*>(user)->position; }
};

std::unique_ptr<StreamedSamples> StreamedSamples::Open(const AudioClip& clip) {
    auto decoder = std::make_unique<Decoder>();
    auto encoded = clip.EncodedBytes();
    decoder->bytes.assign(encoded.begin(), encoded.end());
    SF_VIRTUAL_IO io{Decoder::Length, Decoder::Seek, Decoder::ReadBytes, Decoder::Write, Decoder::Tell};
    // libsndfile keeps the decoder's address for its callbacks. The decoder is on the heap, so
    // moving the unique_ptr into the result leaves that address unchanged.
    decoder->file = sf_open_virtual(&io, SFM_READ, &decoder->info, decoder.get());
    // The channel counts must agree: Fill sizes its buffer by the clip's count, but libsndfile
    // writes as many floats per frame as the file has.
    if (decoder->file == nullptr || decoder->info.channels != clip.Channels()) {
        Log::Error("audio clip '" + clip.Name() + "': cannot be streamed (" + sf_strerror(decoder->file) +
                   "); it plays as silence");
        return nullptr;
    }
    std::unique_ptr<StreamedSamples> samples(new StreamedSamples());
    samples->mChannels = clip.Channels();
    samples->mFrequency = clip.Frequency();
    // The clip's frame count is only the starting value; Fill lowers it if decoding ends early.
    samples->mFrames = clip.Samples();
    samples->mDecoder = std::move(decoder);
    return samples;
}

// Defined here because the unique_ptr can delete a Decoder only where that type is complete.
StreamedSamples::~StreamedSamples() = default;

// Makes the block start at `first` and hold up to `count` frames (at least a block's worth). Frames of
// the old block from `first` on are kept, so reading on in order never seeks; anything else seeks.
bool StreamedSamples::Fill(uint64_t first, size_t count) {
    SNDFILE* file = mDecoder->file;
    auto channels = static_cast<size_t>(mChannels);
    uint64_t blockFrames = mBlock.size() / channels;
    size_t kept = 0;
    // Old frames are kept only if the decoder stands right at the block's end, so that new frames
    // join on without a gap. With a block of frames 1000 to 1499 and `first` 1400, 400 frames are
    // erased, 100 kept, and decoding goes on at 1500.
    if (first >= mBlockFirst && first < mBlockFirst + blockFrames && mDecoderNext == mBlockFirst + blockFrames) {
        kept = static_cast<size_t>(mBlockFirst + blockFrames - first);
        mBlock.erase(mBlock.begin(), mBlock.begin() + static_cast<std::ptrdiff_t>((first - mBlockFirst) * channels));
    } else {
        mBlock.clear();
        if (first != mDecoderNext) {
            // The block is already empty here, so after a failed seek no later Read can mistake
            // old frames for current ones.
            if (sf_seek(file, static_cast<sf_count_t>(first), SEEK_SET) < 0) return false;
            mDecoderNext = first;
        }
    }
    mBlockFirst = first;
    // Small requests still decode a full block; large ones are capped, so Read may return less
    // than asked and the caller has to ask again.
    size_t target = std::clamp(count, BLOCK_FRAMES, MAX_BLOCK_FRAMES);
    if (kept < target) {
        // Room is made first because libsndfile writes straight into the vector; the second resize
        // cuts it to what was decoded.
        mBlock.resize(target * channels);
        sf_count_t got = sf_readf_float(file, mBlock.data() + kept * channels, static_cast<sf_count_t>(target - kept));
        size_t added = got > 0 ? static_cast<size_t>(got) : 0;
        mBlock.resize((kept + added) * channels);
        mDecoderNext += added;
        // A cut file ends where its data does: the length shrinks to what really decodes.
        if (added < target - kept) mFrames = std::min(mFrames, mDecoderNext);
    }
    return !mBlock.empty();
}

// The returned view points into mBlock, so a later Read that refills the block invalidates it.
std::span<const float> StreamedSamples::Read(uint64_t first, size_t count) {
    if (first >= mFrames) return {};
    auto channels = static_cast<size_t>(mChannels);
    uint64_t blockFrames = mBlock.size() / channels;
    bool inside = first >= mBlockFirst && first < mBlockFirst + blockFrames;
    // A block that holds only part of the request is refilled only if more frames follow it. With
    // frames 1000 to 1499 loaded, Read(1400, 200) refills if the source has 5000 frames, but
    // returns the last 100 if it has 1500.
    bool shortTail = inside && mBlockFirst + blockFrames - first < count && mBlockFirst + blockFrames < mFrames;
    if (!inside || shortTail) {
        if (!Fill(first, count)) return {};
        blockFrames = mBlock.size() / channels;
    }
    uint64_t offset = first - mBlockFirst;
    // Fill may have lowered mFrames, but its success means at least one frame from `first` on was
    // decoded, so the subtraction cannot wrap.
    size_t available = static_cast<size_t>(std::min<uint64_t>({count, blockFrames - offset, mFrames - first}));
    return std::span<const float>(mBlock).subspan(static_cast<size_t>(offset) * channels, available * channels);
}

} // namespace skiff::engine
