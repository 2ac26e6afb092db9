#pragma once
// Sprite: a rectangle of a texture with a pivot and a scale (pixels per unit). A sprite keeps its texture
// alive; when the texture is destroyed (its bundle unloaded with its objects) Texture() reads empty.

#include "engine/assets/Asset.h"
#include "engine/assets/Texture.h"
#include "engine/base/Math.h"
#include "engine/base/Result.h"

#include <memory>
#include <string>

namespace skiff::engine {

struct SpriteShape {
    Rect rect;                 // in texture pixels, from the bottom-left corner
    Vector2 pivot{0.5f, 0.5f}; // as a fraction of the rectangle (0, 0 is its bottom-left corner)
    float pixelsPerUnit = 100;
    Vector4 border; // left, bottom, right, top insets in pixels, for sliced drawing
};

class Sprite : public Asset {
public:
    static constexpr std::string_view TYPE_NAME = "sprite";

    // Refuses a rectangle that leaves the texture, a non-finite pivot, a scale that is not positive, and
    // borders wider than the rectangle; the error text names the problem.
    [[nodiscard]] static Result<std::shared_ptr<Sprite>> Create(std::shared_ptr<Texture> texture,
                                                                const SpriteShape& shape, std::string name = {});
    // The whole texture, pivot in the centre.
    static std::shared_ptr<Sprite> CreateWhole(std::shared_ptr<Texture> texture, std::string name = {});

    Sprite(std::shared_ptr<Texture> texture, const SpriteShape& shape, std::string name);

    std::string_view TypeName() const override { return TYPE_NAME; }
    Ref<Texture> GetTexture() const { return Ref<Texture>(mTexture.get()); }
    const std::shared_ptr<Texture>& SharedTexture() const { return mTexture; }
    const Rect& GetRect() const { return mShape.rect; }
    Vector2 Pivot() const { return mShape.pivot; }
    Vector2 PivotInPixels() const { return mShape.pivot.Scale(mShape.rect.Size()); }
    float PixelsPerUnit() const { return mShape.pixelsPerUnit; }
    Vector4 Border() const { return mShape.border; }
    const SpriteShape& Shape() const { return mShape; }

protected:
    void ReleasePayload() override { mTexture.reset(); }

private:
    std::shared_ptr<Texture> mTexture;
    SpriteShape mShape;
};

} // namespace skiff::engine
