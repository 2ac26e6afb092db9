// Uploading textures and glyph atlases, and keeping the GL copies in step with their pixels.
#include "engine/render/GpuTextureCache.h"

#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/ui/GlyphAtlas.h"

#include <algorithm>
#include <vector>

namespace skiff::engine {

namespace {

// Acts on whatever is bound to GL_TEXTURE_2D, so callers bind first. The minifying filter has to
// be set: its GL default expects mipmaps, and a texture with level 0 alone would then be
// incomplete and not sample its pixels.
void SetSampling(GLenum filter) {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

// Makes GL calls, so a context must be current when the cache is constructed. The white texture
// lives outside mEntries, so Sweep never frees it.
GpuTextureCache::GpuTextureCache(int maxSize) : mMaxSize(maxSize) {
    mWhite = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, mWhite.Id());
    const uint8_t white[4] = {255, 255, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    SetSampling(GL_NEAREST);
}

// Entries are keyed by the address of the texture or atlas, and a copy is uploaded again when its
// recorded revision no longer matches. Whichever path is taken, the returned texture is left bound
// to GL_TEXTURE_2D on the active unit.
GLuint GpuTextureCache::Bind(const TextureSource& source, uint64_t frame) {
    const void* key =
        source.texture != nullptr ? static_cast<const void*>(source.texture) : static_cast<const void*>(source.atlas);
    // A texture that is no longer alive draws white too. Its entry is not stamped with this frame,
    // so it ages until Sweep drops it.
    if (key == nullptr || (source.texture != nullptr && !source.texture->IsAlive())) {
        glBindTexture(GL_TEXTURE_2D, mWhite.Id());
        return mWhite.Id();
    }
    // A first use creates an entry without a GL texture, which sends it to an upload below
    // whatever its revision.
    Entry& entry = mEntries[key];
    entry.lastUsed = frame;
    if (source.texture != nullptr) {
        // A new texture at the address of a freed one must not reuse the old copy.
        std::shared_ptr<const Asset> owner = source.texture->weak_from_this().lock();
        // Once the former owner is freed its weak pointer locks to null, which differs from the
        // new texture's pointer even when address and revision are equal.
        bool sameOwner = entry.owner.lock() == owner;
        if (!entry.texture || !sameOwner || entry.revision != source.texture->Revision()) {
            entry.owner = owner;
            return UploadTexture(entry, *source.texture);
        }
    } else {
        // The generation fills the upper 32 bits and the revision the lower ones: generation 2
        // with revision 5 gives 0x200000005. A change of either one changes the value, provided
        // the revision fits in 32 bits.
        uint64_t revision = (static_cast<uint64_t>(source.atlas->Generation()) << 32) | source.atlas->Revision();
        if (!entry.texture || entry.revision != revision) {
            entry.revision = revision;
            return UploadAtlas(entry, *source.atlas);
        }
    }
    glBindTexture(GL_TEXTURE_2D, entry.texture.Id());
    return entry.texture.Id();
}

// Keeps the entry's GL id across uploads. glTexImage2D specifies the storage anew each time, so
// the texture may have changed size since the last one.
GLuint GpuTextureCache::UploadTexture(Entry& entry, const Texture& texture) {
    if (!entry.texture) entry.texture = gl::MakeTexture();
    entry.revision = texture.Revision();
    glBindTexture(GL_TEXTURE_2D, entry.texture.Id());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    int width = texture.Width(), height = texture.Height();
    auto pixels = texture.Pixels();
    if (width <= mMaxSize && height <= mMaxSize) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    } else {
        // GL refuses a side past its limit; a picture scaled down keeps the screen right where an
        // empty texture would leave a hole.
        int scaledWidth = std::max(1, std::min(width, mMaxSize));
        int scaledHeight = std::max(1, std::min(height, mMaxSize));
        Log::Warning("texture '" + texture.Name() + "' is " + std::to_string(width) + "x" + std::to_string(height) +
                     ", larger than the renderer's limit of " + std::to_string(mMaxSize) +
                     " pixels a side; drawn scaled down to " + std::to_string(scaledWidth) + "x" +
                     std::to_string(scaledHeight));
        std::vector<Color32> scaled(static_cast<size_t>(scaledWidth) * static_cast<size_t>(scaledHeight));
        for (int y = 0; y < scaledHeight; ++y) {
            // Takes the one source row nearest the middle of the span that the scaled row covers,
            // without blending. Going from 8 rows to 4, rows 0 to 3 read source rows 1, 3, 5 and
            // 7. The product is widened to 64 bits because two large sides can exceed an int.
            int sourceY = static_cast<int>((static_cast<int64_t>(y) * height + height / 2) / scaledHeight);
            sourceY = std::min(sourceY, height - 1);
            for (int x = 0; x < scaledWidth; ++x) {
                int sourceX =
                    std::min(static_cast<int>((static_cast<int64_t>(x) * width + width / 2) / scaledWidth), width - 1);
                scaled[static_cast<size_t>(y) * scaledWidth + x] =
                    pixels[static_cast<size_t>(sourceY) * static_cast<size_t>(width) + static_cast<size_t>(sourceX)];
            }
        }
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scaledWidth, scaledHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     scaled.data());
    }
    SetSampling(GL_LINEAR);
    return entry.texture.Id();
}

GLuint GpuTextureCache::UploadAtlas(Entry& entry, const GlyphAtlas& atlas) {
    if (!entry.texture) entry.texture = gl::MakeTexture();
    glBindTexture(GL_TEXTURE_2D, entry.texture.Id());
    // The atlas has one byte per pixel, so its rows need not be multiples of four bytes. Under
    // GL's default alignment of 4, a width of 510 would be read as 512 bytes a row and the glyphs
    // would come out slanted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, atlas.Width(), atlas.Height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 atlas.Pixels().data());
    // Coverage reads as white with the coverage in alpha, so text and images share one shader.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
    SetSampling(GL_LINEAR);
    return entry.texture.Id();
}

// With `frames` at 60, an entry last bound in frame 100 survives through frame 160 and goes in
// 161. Adding on the left avoids the unsigned wrap that `frame - frames` would have in the first
// frames. Erasing an entry deletes its GL texture, so the context must be current.
void GpuTextureCache::Sweep(uint64_t frame, uint64_t frames) {
    std::erase_if(mEntries, [&](const auto& item) { return item.second.lastUsed + frames < frame; });
}

} // namespace skiff::engine
