#pragma once
// GpuTextureCache: the GL copies of the textures and glyph atlases a frame samples, uploaded again when
// their pixels change and freed when they have not been drawn for a while (or their texture is gone). A
// texture larger than the limit is drawn from a copy scaled down to fit, with one warning.

#include "engine/render/DrawList.h"
#include "engine/render/GlObjects.h"

#include <cstdint>
#include <memory>
#include <unordered_map>

namespace skiff::engine {

class Asset;

class GpuTextureCache {
public:
    // `maxSize`: the largest side GL takes (GL_MAX_TEXTURE_SIZE, or a lower cap).
    explicit GpuTextureCache(int maxSize);

    void SetMaxSize(int maxSize) { mMaxSize = maxSize; }
    int MaxSize() const { return mMaxSize; }

    // The GL texture for the source, uploaded if needed (white for an empty source).
    GLuint Bind(const TextureSource& source, uint64_t frame);
    // Frees the copies not bound during the last `frames` frames.
    void Sweep(uint64_t frame, uint64_t frames);
    size_t Size() const { return mEntries.size(); }

private:
    struct Entry {
        gl::TextureObject texture;
        std::weak_ptr<const Asset> owner; // empty for a texture not held by a shared pointer
        uint64_t revision = UINT64_MAX;
        uint64_t lastUsed = 0;
    };

    GLuint UploadTexture(Entry& entry, const class Texture& texture);
    GLuint UploadAtlas(Entry& entry, const class GlyphAtlas& atlas);

    int mMaxSize;
    gl::TextureObject mWhite;
    std::unordered_map<const void*, Entry> mEntries;
};

} // namespace skiff::engine
