#pragma once
// Image: a graphic that shows a sprite (a rectangle of a texture), stretched over its rectangle (Simple),
// nine-sliced by the sprite's borders (Sliced), or cut along one axis by a fill amount (Filled). Without a
// sprite it draws a plain quad in its colour.

#include "engine/ui/Graphic.h"

#include <memory>

namespace skiff::engine {

class Sprite;

class Image : public MaskableGraphic {
    SKIFF_COMPONENT(Image)
public:
    // Tiled images are drawn as Simple ones (one stretched copy).
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    // Radial fills are drawn as Simple images (the whole sprite).
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // FillOrigin values: a horizontal fill grows from the left (0) or the right (1), a vertical one from
    // the bottom (0) or the top (1).

    Image() = default;

    // A destroyed sprite (its bundle unloaded with its objects) reads as none.
    std::shared_ptr<Sprite> GetSprite() const;
    void SetSprite(std::shared_ptr<Sprite> sprite);
    Type GetType() const { return mType; }
    void SetType(Type type);
    // Keep the sprite's aspect ratio inside the rectangle (Simple and Filled), placed by the pivot.
    bool PreserveAspect() const { return mPreserveAspect; }
    void SetPreserveAspect(bool value);
    // Sliced: draw the middle of the nine slices.
    bool FillCenter() const { return mFillCenter; }
    void SetFillCenter(bool value);
    FillMethod GetFillMethod() const { return mFillMethod; }
    void SetFillMethod(FillMethod method);
    // Clamped to [0, 1].
    float FillAmount() const { return mFillAmount; }
    void SetFillAmount(float amount);
    int FillOrigin() const { return mFillOrigin; }
    void SetFillOrigin(int origin);

    // Sprite pixels per design unit: the sprite's pixels per unit over its canvas's reference (100 each
    // by default, so one sprite pixel is one design unit).
    float PixelsPerUnit() const;
    // Sizes the rectangle to the sprite's pixel size in design units (anchors collapsed to the lower
    // anchor so the size is exact). Nothing without a sprite.
    void SetNativeSize();

    const Texture* MainTexture() const override;

    static std::vector<FieldInfo> Fields();

protected:
    void OnPopulateMesh(VertexHelper& helper) override;

private:
    // The sprite's rectangle in texture coordinates; (0, 0, 1, 1) without a sprite.
    Rect OuterUv() const;
    // The rectangle to draw in, with the aspect kept when asked.
    Rect DrawingRect() const;
    void PopulateSliced(VertexHelper& helper, const Sprite& sprite) const;
    void PopulateFilled(VertexHelper& helper) const;

    std::shared_ptr<Sprite> mSprite;
    Type mType = Type::Simple;
    bool mPreserveAspect = false;
    bool mFillCenter = true;
    FillMethod mFillMethod = FillMethod::Horizontal;
    float mFillAmount = 1;
    int mFillOrigin = 0;
};

} // namespace skiff::engine
