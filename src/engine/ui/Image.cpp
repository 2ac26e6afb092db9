// Sprite images: simple, nine-sliced and filled meshes, native size.
#include "engine/ui/Image.h"

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <cmath>

namespace skiff::engine {

namespace {

// Turns a sprite and the image's settings into quads. Setters ignore an unchanged value and
// otherwise mark the graphic dirty; the next rebuild calls OnPopulateMesh, which picks the sliced,
// filled or plain path. Each path pairs a rectangle in local space with a rectangle in texture
// coordinates and adds quads in the vertex colour. Sprites and textures can be destroyed while
// still referenced, so the drawing code reads them through liveness checks and falls back to an
// untextured quad.
const Texture* LiveTexture(const Sprite& sprite) {
    const Texture* texture = sprite.SharedTexture().get();
    return texture != nullptr && texture->IsAlive() ? texture : nullptr;
}

} // namespace

std::shared_ptr<Sprite> Image::GetSprite() const {
    return mSprite != nullptr && mSprite->IsAlive() ? mSprite : nullptr;
}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (mSprite == sprite) return;
    mSprite = std::move(sprite);
    // Both the texture and the texture coordinates can change with the sprite, so marking the
    // vertices alone would not be enough.
    SetAllDirty();
}

void Image::SetType(Type type) {
    if (mType == type) return;
    mType = type;
    SetVerticesDirty();
}

void Image::SetPreserveAspect(bool value) {
    if (mPreserveAspect == value) return;
    mPreserveAspect = value;
    SetVerticesDirty();
}

void Image::SetFillCenter(bool value) {
    if (mFillCenter == value) return;
    mFillCenter = value;
    SetVerticesDirty();
}

void Image::SetFillMethod(FillMethod method) {
    if (mFillMethod == method) return;
    mFillMethod = method;
    SetVerticesDirty();
}

void Image::SetFillAmount(float amount) {
    // NaN would pass through the clamp, and since it never equals itself, the check below would
    // then mark the mesh dirty on each call.
    amount = std::isnan(amount) ? 0 : std::clamp(amount, 0.0f, 1.0f);
    if (mFillAmount == amount) return;
    mFillAmount = amount;
    SetVerticesDirty();
}

void Image::SetFillOrigin(int origin) {
    if (mFillOrigin == origin) return;
    mFillOrigin = origin;
    SetVerticesDirty();
}

// Converts sprite pixels to design units by division: a sprite at 200 pixels per unit on a canvas
// with reference 100 gives 2, so a 20-pixel border becomes 10 units wide. A missing sprite or
// canvas counts as 100.
float Image::PixelsPerUnit() const {
    const std::shared_ptr<Sprite> sprite = GetSprite();
    const float spritePixels = sprite != nullptr ? sprite->PixelsPerUnit() : 100;
    const Canvas* canvas = GetCanvas();
    const float reference = canvas != nullptr ? canvas->ReferencePixelsPerUnit() : 100;
    return spritePixels / reference;
}

void Image::SetNativeSize() {
    const std::shared_ptr<Sprite> sprite = GetSprite();
    RectTransform* rect = RectTransformOf();
    if (sprite == nullptr || rect == nullptr) return;
    // With both anchors at one point the size delta is the size itself. A 64 by 32 sprite at 2
    // pixels per unit makes the rectangle 32 by 16.
    rect->SetAnchorMax(rect->AnchorMin());
    rect->SetSizeDelta(sprite->GetRect().Size() / PixelsPerUnit());
    SetAllDirty();
}

const Texture* Image::MainTexture() const {
    const std::shared_ptr<Sprite> sprite = GetSprite();
    return sprite != nullptr ? LiveTexture(*sprite) : nullptr;
}

// ---- Meshes ----

Rect Image::OuterUv() const {
    const std::shared_ptr<Sprite> sprite = GetSprite();
    const Texture* texture = sprite != nullptr ? LiveTexture(*sprite) : nullptr;
    if (texture == nullptr) return {0, 0, 1, 1};
    const Rect r = sprite->GetRect();
    const float width = static_cast<float>(texture->Width());
    const float height = static_cast<float>(texture->Height());
    // A 32 by 32 sprite at (64, 0) in a 128 by 64 texture gives (0.5, 0, 0.25, 0.5).
    return {r.x / width, r.y / height, r.width / width, r.height / height};
}

Rect Image::DrawingRect() const {
    Rect r = GetPixelAdjustedRect();
    const std::shared_ptr<Sprite> sprite = GetSprite();
    // Both heights are divisors below, so a flat sprite or rectangle is returned unfitted.
    if (!mPreserveAspect || sprite == nullptr || sprite->GetRect().height <= 0 || r.height <= 0) return r;
    const Vector2 pivot = RectTransformOf() != nullptr ? RectTransformOf()->Pivot() : Vector2{0.5f, 0.5f};
    const float spriteRatio = sprite->GetRect().width / sprite->GetRect().height;
    const float rectRatio = r.width / r.height;
    // The sprite is relatively wider than the rectangle, so the width stays and the height
    // shrinks. A 200 by 100 sprite in a 100 by 100 rectangle gets height 50, and a pivot y of 0.5
    // moves it up by 25, leaving equal gaps above and below.
    if (spriteRatio > rectRatio) {
        const float height = r.width / spriteRatio;
        r.y += (r.height - height) * pivot.y;
        r.height = height;
    } else {
        const float width = r.height * spriteRatio;
        r.x += (r.width - width) * pivot.x;
        r.width = width;
    }
    return r;
}

void Image::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    const std::shared_ptr<Sprite> sprite = GetSprite();
    // PopulateSliced dereferences the live texture without checking it, so this condition must
    // hold before the call. Sliced images that fail it, tiled images and radial fills end up in
    // the plain quad.
    if (mType == Type::Sliced && sprite != nullptr && LiveTexture(*sprite) != nullptr) {
        PopulateSliced(helper, *sprite);
    } else if (mType == Type::Filled &&
               (mFillMethod == FillMethod::Horizontal || mFillMethod == FillMethod::Vertical)) {
        PopulateFilled(helper);
    } else {
        AddQuad(helper, DrawingRect(), OuterUv(), VertexColor());
    }
}

void Image::PopulateSliced(VertexHelper& helper, const Sprite& sprite) const {
    const Rect r = GetPixelAdjustedRect();
    const Rect outer = OuterUv();
    const Texture& texture = *LiveTexture(sprite);
    const Vector4 border = sprite.Border(); // left, bottom, right, top, in sprite pixels
    // Without borders the middle slice would cover the whole rectangle, and turning the fill
    // centre off would leave nothing to draw. The single quad avoids that.
    if (border == Vector4{}) {
        AddQuad(helper, r, outer, VertexColor());
        return;
    }
    // Borders in design units; when the rectangle is smaller than two borders they shrink together.
    const float unit = PixelsPerUnit();
    float left = border.x / unit, bottom = border.y / unit, right = border.z / unit, top = border.w / unit;
    // Borders of 30 and 10 in a width of 20 are scaled by 0.5 to 15 and 5, so they meet without
    // overlapping. The second test keeps the divisor above zero.
    if (left + right > r.width && left + right > 0) {
        const float ratio = r.width / (left + right);
        left *= ratio;
        right *= ratio;
    }
    if (bottom + top > r.height && bottom + top > 0) {
        const float ratio = r.height / (bottom + top);
        bottom *= ratio;
        top *= ratio;
    }
    // Four grid lines per axis bound three cells. A rectangle from -50 to 50 with borders of 10
    // gives -50, -40, 40, 50.
    const float xs[4] = {r.xMin(), r.xMin() + left, r.xMax() - right, r.xMax()};
    const float ys[4] = {r.yMin(), r.yMin() + bottom, r.yMax() - top, r.yMax()};
    const float width = static_cast<float>(texture.Width());
    const float height = static_cast<float>(texture.Height());
    // Texture borders use the sprite's own pixels, not the shrunk sizes, so a squeezed corner
    // still shows its full artwork. A 16-pixel border on each side of a sprite filling a 64-pixel
    // texture gives 0, 0.25, 0.75, 1.
    const float us[4] = {outer.xMin(), outer.xMin() + border.x / width, outer.xMax() - border.z / width, outer.xMax()};
    const float vs[4] = {outer.yMin(), outer.yMin() + border.y / height, outer.yMax() - border.w / height,
                         outer.yMax()};
    const Color32 color = VertexColor();
    // Row by row from the bottom, left to right.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            if (!mFillCenter && x == 1 && y == 1) continue;
            AddQuad(helper, {xs[x], ys[y], xs[x + 1] - xs[x], ys[y + 1] - ys[y]},
                    {us[x], vs[y], us[x + 1] - us[x], vs[y + 1] - vs[y]}, color);
        }
    }
}

void Image::PopulateFilled(VertexHelper& helper) const {
    // The helper has already been cleared, so an amount of zero produces an empty mesh.
    if (mFillAmount <= 0) return;
    Rect area = DrawingRect();
    Rect uv = OuterUv();
    const bool fromFarEnd = mFillOrigin == 1;
    if (mFillMethod == FillMethod::Horizontal) {
        const float shown = area.width * mFillAmount;
        const float shownUv = uv.width * mFillAmount;
        if (fromFarEnd) {
            // The start moves before the width is cut, because xMax depends on the width. A
            // quarter fill from the right of an area at -50 with width 100 shows 25 units starting
            // at 25, with texture coordinates cut in the same proportion.
            area.x = area.xMax() - shown;
            uv.x = uv.xMax() - shownUv;
        }
        area.width = shown;
        uv.width = shownUv;
    } else {
        const float shown = area.height * mFillAmount;
        const float shownUv = uv.height * mFillAmount;
        if (fromFarEnd) {
            area.y = area.yMax() - shown;
            uv.y = uv.yMax() - shownUv;
        }
        area.height = shown;
        uv.height = shownUv;
    }
    AddQuad(helper, area, uv, VertexColor());
}

std::vector<FieldInfo> Image::Fields() {
    auto fields = MaskableGraphic::Fields();
    fields.push_back(AssetField("sprite", &Image::mSprite));
    // "type" names the component itself in templates.
    fields.push_back(Field("imageType", &Image::mType));
    fields.push_back(Field("preserveAspect", &Image::mPreserveAspect));
    fields.push_back(Field("fillCenter", &Image::mFillCenter));
    fields.push_back(Field("fillMethod", &Image::mFillMethod));
    fields.push_back(Field("fillAmount", &Image::mFillAmount));
    fields.push_back(Field("fillOrigin", &Image::mFillOrigin));
    return fields;
}

} // namespace skiff::engine
