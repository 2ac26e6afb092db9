#pragma once
// RawImage: a graphic that shows a whole texture (or the part of it given by a UV rectangle, which may run
// past 0..1 or be flipped), stretched over its rectangle.

#include "engine/ui/Graphic.h"

#include <memory>

namespace skiff::engine {

class RawImage : public MaskableGraphic {
    SKIFF_COMPONENT(RawImage)
public:
    RawImage() = default;

    // A destroyed texture reads as none.
    std::shared_ptr<Texture> GetTexture() const;
    void SetTexture(std::shared_ptr<Texture> texture);
    // In texture coordinates (0, 0 is the texture's lower-left corner); (0, 0, 1, 1) shows it whole.
    Rect UvRect() const { return mUvRect; }
    void SetUvRect(Rect rect);
    // Sizes the rectangle to the texture's pixels covered by the UV rectangle (anchors collapsed to the
    // lower anchor). Nothing without a texture.
    void SetNativeSize();

    const Texture* MainTexture() const override;

    static std::vector<FieldInfo> Fields();

protected:
    void OnPopulateMesh(VertexHelper& helper) override;

private:
    std::shared_ptr<Texture> mTexture;
    Rect mUvRect{0, 0, 1, 1};
};

} // namespace skiff::engine
