// A bounded walker over the boxes of MP4/QuickTime files: enough to read the movie header (mvhd) and the
// track headers (tkhd) with their handler types (hdlr), nothing more.
#include "engine/assets/VideoClip.h"

#include <optional>
#include <string>

namespace skiff::engine {

namespace {

// Finds the length and picture size of a movie by walking its box tree, without decoding any
// media. ReadMovieHeader splits the file into top-level boxes, then splits the movie box, takes
// the length from the movie header and hands each track to ReadTrack for its size and handler. One
// box budget is passed by reference through every split, so it limits the whole file and not each
// level. Payloads are views into the caller's bytes, which must stay in place during the walk.
constexpr int MAX_BOXES = 4096;
constexpr int MAX_PICTURE_SIDE = 16384;

// Packs the first character into the highest byte, the order Cursor::U32 reads, so codes compare
// as plain integers: "moov" is 0x6D6F6F76.
constexpr uint32_t FourCC(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) | (uint32_t(uint8_t(code[2])) << 8) |
           uint32_t(uint8_t(code[3]));
}

// The code comes from the file and ends up in error text, so bytes outside printable ASCII become
// '?'.
std::string FourCCText(uint32_t code) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = static_cast<char>((code >> shift) & 0xFF);
        text += (c >= 32 && c < 127) ? c : '?';
    }
    return text;
}

// A view over bytes that never reads past its end.
struct Cursor {
    std::span<const uint8_t> bytes;

    // Subtracts instead of adding offset and count, because the sum could wrap; the first test
    // keeps the subtraction from going below zero. With 10 bytes, Has(8, 4) compares 4 with 2 and
    // is false.
    bool Has(size_t offset, size_t count) const { return offset <= bytes.size() && count <= bytes.size() - offset; }
    // Big-endian. There is no bounds check here or in U64, so the caller must have asked Has about
    // the same bytes first.
    uint32_t U32(size_t offset) const {
        return (uint32_t(bytes[offset]) << 24) | (uint32_t(bytes[offset + 1]) << 16) |
               (uint32_t(bytes[offset + 2]) << 8) | uint32_t(bytes[offset + 3]);
    }
    uint64_t U64(size_t offset) const { return (uint64_t(U32(offset)) << 32) | U32(offset + 4); }
};

// The payload excludes the box header and does not own its bytes.
struct Box {
    uint32_t type = 0;
    std::span<const uint8_t> payload;
};

// Splits `bytes` into its boxes; fails on a size that is too small or runs past the parent.
Result<std::vector<Box>> SplitBoxes(std::span<const uint8_t> bytes, int& budget) {
    std::vector<Box> boxes;
    Cursor cursor{bytes};
    size_t offset = 0;
    while (offset < bytes.size()) {
        // Counts down once per box over all calls that share the budget: from 4096, the 4096th box
        // leaves 0 and the next one fails.
        if (--budget < 0) return MakeError("more than " + std::to_string(MAX_BOXES) + " boxes");
        if (!cursor.Has(offset, 8)) return MakeError("truncated box header at byte " + std::to_string(offset));
        uint64_t size = cursor.U32(offset);
        uint32_t type = cursor.U32(offset + 4);
        size_t header = 8;
        // A 32-bit size of 1 means that the real size follows the type as 64 bits, which makes the
        // header 16 bytes long.
        if (size == 1) {
            if (!cursor.Has(offset, 16))
                return MakeError("truncated large box header at byte " + std::to_string(offset));
            size = cursor.U64(offset + 8);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - offset; // runs to the end of its parent
        }
        // The lower bound keeps the payload length from wrapping and makes the offset advance by
        // at least 8, so the loop ends. The upper bound keeps the box inside its parent and makes
        // the casts to size_t lossless. A size of 24 with an 8-byte header gives a 16-byte
        // payload.
        if (size < header || size > bytes.size() - offset) {
            return MakeError("box '" + FourCCText(type) + "' at byte " + std::to_string(offset) + " declares " +
                             std::to_string(size) + " bytes, " + std::to_string(bytes.size() - offset) + " remain");
        }
        boxes.push_back({type, bytes.subspan(offset + header, static_cast<size_t>(size) - header)});
        offset += static_cast<size_t>(size);
    }
    return boxes;
}

// Fields stay 0 when the matching box is absent, which the caller reads as no handler or no
// picture.
struct Track {
    uint32_t handler = 0;
    double width = 0;
    double height = 0;
};

// The walker only descends along moov/trak/mdia, so its depth is fixed; the box budget bounds the width.
Result<Track> ReadTrack(std::span<const uint8_t> trak, int& budget) {
    Track track;
    auto children = SKIFF_TRY(SplitBoxes(trak, budget));
    for (const Box& child : children) {
        Cursor c{child.payload};
        if (child.type == FourCC("tkhd")) {
            if (!c.Has(0, 1)) return MakeError("empty track header");
            // Width and height are 16.16 fixed-point after the matrix; their offset depends on the version.
            size_t sizeOffset = c.bytes[0] == 1 ? 88 : 76;
            if (!c.Has(sizeOffset, 8)) return MakeError("truncated track header");
            // The upper 16 bits are whole pixels: 0x07800000 / 65536 is 1920.
            track.width = c.U32(sizeOffset) / 65536.0;
            track.height = c.U32(sizeOffset + 4) / 65536.0;
        } else if (child.type == FourCC("mdia")) {
            auto media = SKIFF_TRY(SplitBoxes(child.payload, budget));
            for (const Box& m : media) {
                Cursor h{m.payload};
                // The handler type follows 4 bytes of version and flags and another 4-byte field.
                // A box too short to hold it is passed over and does not fail the file.
                if (m.type == FourCC("hdlr") && h.Has(8, 4)) track.handler = h.U32(8);
            }
        }
    }
    return track;
}

} // namespace

Result<MovieHeader> ReadMovieHeader(std::span<const uint8_t> bytes) {
    static constexpr uint32_t KNOWN_TOP_LEVEL[] = {FourCC("ftyp"), FourCC("moov"), FourCC("mdat"), FourCC("free"),
                                                   FourCC("skip"), FourCC("wide"), FourCC("pnot"), FourCC("uuid")};
    Cursor cursor{bytes};
    if (!cursor.Has(0, 8)) return MakeError("too short for an MP4/MOV file");
    uint32_t firstType = cursor.U32(4);
    bool known = false;
    // Checked before any splitting, so a file of another kind gets a message about its format and
    // not one about a bad box size.
    for (uint32_t type : KNOWN_TOP_LEVEL) known = known || type == firstType;
    if (!known)
        return MakeError("not an MP4/MOV file (first box '" + FourCCText(firstType) +
                         "'); only MP4 and MOV are supported");

    int budget = MAX_BOXES;
    auto top = SKIFF_TRY_PREFIXED(SplitBoxes(bytes, budget), "MP4/MOV: ");
    const Box* moov = nullptr;
    for (const Box& box : top) {
        // Points into `top`, which must not change while `moov` is in use. If there are several
        // movie boxes, the last one is used.
        if (box.type == FourCC("moov")) moov = &box;
    }
    if (moov == nullptr) return MakeError("MP4/MOV: no movie box (moov)");

    auto children = SKIFF_TRY_PREFIXED(SplitBoxes(moov->payload, budget), "MP4/MOV: ");
    std::optional<double> length;
    std::optional<Track> video;
    std::optional<Track> sized;
    for (const Box& child : children) {
        Cursor c{child.payload};
        if (child.type == FourCC("mvhd")) {
            if (!c.Has(0, 1)) return MakeError("MP4/MOV: empty movie header");
            bool wide = c.bytes[0] == 1;
            // Version and flags take 4 bytes, then come two times of 4 bytes each, or 8 each in
            // version 1: 4 + 8 = 12, or 4 + 16 = 20.
            size_t timescaleOffset = wide ? 20 : 12;
            // The time scale is 4 bytes and the duration 4 or 8, so 8 or 12 bytes are needed.
            if (!c.Has(timescaleOffset, wide ? 12 : 8)) return MakeError("MP4/MOV: truncated movie header");
            uint32_t timescale = c.U32(timescaleOffset);
            uint64_t duration = wide ? c.U64(timescaleOffset + 4) : c.U32(timescaleOffset + 4);
            // The time scale is the divisor below, in units per second: a duration of 90000 at 600
            // gives 150 seconds.
            if (timescale == 0) return MakeError("MP4/MOV: movie time scale is 0");
            // All ones means "unknown" (a fragmented or live file): report no length rather than ages.
            bool unknown = wide ? duration == UINT64_MAX : duration == UINT32_MAX;
            length = unknown ? 0.0 : static_cast<double>(duration) / timescale;
        } else if (child.type == FourCC("trak")) {
            auto track = SKIFF_TRY_PREFIXED(ReadTrack(child.payload, budget), "MP4/MOV: ");
            // The first track of each kind wins; later ones do not replace it.
            if (track.handler == FourCC("vide") && !video) video = track;
            if (track.width >= 1 && track.height >= 1 && !sized) sized = track;
        }
    }
    if (!length) return MakeError("MP4/MOV: no movie header (mvhd)");
    // A file without handler boxes still has sized tracks; audio tracks have a size of 0.
    std::optional<Track> picture = video ? video : sized;
    if (!picture || picture->width < 1 || picture->height < 1)
        return MakeError("MP4/MOV: no video track with a picture size");
    // Runs before the casts to int below, so the values fit; the casts drop any fraction of a
    // pixel.
    if (picture->width > MAX_PICTURE_SIDE || picture->height > MAX_PICTURE_SIDE) {
        return MakeError("MP4/MOV: picture size " + std::to_string(picture->width) + "x" +
                         std::to_string(picture->height) + " is past the limit");
    }
    return MovieHeader{*length, static_cast<int>(picture->width), static_cast<int>(picture->height)};
}

// The header is read while the bytes are still in the local vector; they move into the clip only
// once it has been accepted.
Result<std::shared_ptr<VideoClip>> VideoClip::Load(std::vector<uint8_t> bytes, std::string name) {
    auto header = SKIFF_TRY_PREFIXED(ReadMovieHeader(bytes), "video clip '" + name + "': ");
    return std::make_shared<VideoClip>(std::move(bytes), header, std::move(name));
}

} // namespace skiff::engine
