// Raw images: a whole texture (or a UV window of it) over the rectangle.
#include "engine/ui/RawImage.h"

#include "engine/assets/Texture.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/VertexHelper.h"

#include <cmath>

namespace skiff::engine {

// Draws one textured quad: the setters mark the graphic dirty only when a value really changes,
// and OnPopulateMesh then builds the quad from the pixel-adjusted rectangle and the UV rectangle,
// while drawing and sizing read the texture through GetTexture, so one destroyed while still held
// here counts as none.
std::shared_ptr<Texture> RawImage::GetTexture() const {
    return mTexture != nullptr && mTexture->IsAlive() ? mTexture : nullptr;
}

void RawImage::SetTexture(std::shared_ptr<Texture> texture) {
    if (mTexture == texture) return;
    mTexture = std::move(texture);
    SetAllDirty();
}

void RawImage::SetUvRect(Rect rect) {
    if (mUvRect == rect) return;
    mUvRect = rect;
    // The UV rectangle reaches the screen only through the quad's vertices, so a mesh rebuild is
    // enough here.
    SetVerticesDirty();
}

void RawImage::SetNativeSize() {
    const std::shared_ptr<Texture> texture = GetTexture();
    RectTransform* rect = RectTransformOf();
    if (texture == nullptr || rect == nullptr) return;
    rect->SetAnchorMax(rect->AnchorMin());
    // A 256 by 128 texture with a UV rectangle 0.5 wide and 1 high gives 128 by 128.
    rect->SetSizeDelta({std::round(static_cast<float>(texture->Width()) * mUvRect.width),
                        std::round(static_cast<float>(texture->Height()) * mUvRect.height)});
    SetAllDirty();
}

const Texture* RawImage::MainTexture() const { return GetTexture().get(); }

void RawImage::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    AddQuad(helper, GetPixelAdjustedRect(), mUvRect, VertexColor());
}

std::vector<FieldInfo> RawImage::Fields() {
    auto fields = MaskableGraphic::Fields();
    fields.push_back(AssetField("texture", &RawImage::mTexture));
    fields.push_back(Field("uvRect", &RawImage::mUvRect));
    return fields;
}

} // namespace skiff::engine
