#pragma once
// VideoClip: an MP4 or QuickTime movie kept as its bytes, with the length and picture size read from the
// container's movie and track headers. Decoding frames is the video player's business.

#include "engine/assets/Asset.h"
#include "engine/base/Result.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace skiff::engine {

struct MovieHeader {
    double lengthSeconds = 0;
    int width = 0;
    int height = 0;
};

// Walks the boxes of an MP4/MOV file (bounded in depth and count, every size checked against its parent)
// and reads the movie duration and the first video track's size. Anything else is refused.
[[nodiscard]] Result<MovieHeader> ReadMovieHeader(std::span<const uint8_t> bytes);

class VideoClip : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "video";

    [[nodiscard]] static Result<std::shared_ptr<VideoClip>> Load(std::vector<uint8_t> bytes, std::string name = {});

    VideoClip(std::vector<uint8_t> bytes, MovieHeader header, std::string name)
        : Asset(std::move(name)), mBytes(std::move(bytes)), mHeader(header) {}

    std::string_view TypeName() const override { return TYPE_NAME; }
    double Length() const { return mHeader.lengthSeconds; }
    int Width() const { return mHeader.width; }
    int Height() const { return mHeader.height; }
    std::span<const uint8_t> Bytes() const { return mBytes; }

protected:
    void ReleasePayload() override { std::vector<uint8_t>().swap(mBytes); }

private:
    std::vector<uint8_t> mBytes;
    MovieHeader mHeader;
};

} // namespace skiff::engine
