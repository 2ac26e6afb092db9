// Validation and construction of sprites.
#include "engine/assets/Sprite.h"

#include <cmath>

namespace skiff::engine {

namespace {

// Checks a sprite's shape against its texture and builds the sprite. Create tests the texture
// first, because the rectangle test reads its size, and returns an error at the first check that
// fails. The constructor and CreateWhole do not run these checks, so a shape read from data
// belongs in Create.
bool Finite(float v) { return std::isfinite(v); }

} // namespace

Sprite::Sprite(std::shared_ptr<Texture> texture, const SpriteShape& shape, std::string name)
    : Asset(std::move(name)), mTexture(std::move(texture)), mShape(shape) {}

Result<std::shared_ptr<Sprite>> Sprite::Create(std::shared_ptr<Texture> texture, const SpriteShape& shape,
                                               std::string name) {
    if (texture == nullptr || !texture->IsAlive()) return MakeError("sprite '" + name + "': no texture");
    const Rect& r = shape.rect;
    // NaN makes every comparison false and would pass the range tests, hence the finite checks.
    // Touching the edge is allowed: on a texture 64 wide, x 40 with width 24 passes and width 25
    // fails.
    if (!Finite(r.x) || !Finite(r.y) || !Finite(r.width) || !Finite(r.height) || r.x < 0 || r.y < 0 || r.width <= 0 ||
        r.height <= 0 || r.xMax() > static_cast<float>(texture->Width()) ||
        r.yMax() > static_cast<float>(texture->Height())) {
        return MakeError("sprite '" + name + "': rectangle (" + std::to_string(r.x) + ", " + std::to_string(r.y) +
                         ", " + std::to_string(r.width) + ", " + std::to_string(r.height) + ") is not inside the " +
                         std::to_string(texture->Width()) + "x" + std::to_string(texture->Height()) + " texture");
    }
    if (!Finite(shape.pivot.x) || !Finite(shape.pivot.y))
        return MakeError("sprite '" + name + "': pivot is not finite");
    if (!Finite(shape.pixelsPerUnit) || shape.pixelsPerUnit <= 0) {
        return MakeError("sprite '" + name + "': pixels per unit must be positive");
    }
    const Vector4& b = shape.border;
    // Opposite insets may meet but not overlap: in a rectangle 32 wide, left 16 and right 16 pass.
    if (!Finite(b.x) || !Finite(b.y) || !Finite(b.z) || !Finite(b.w) || b.x < 0 || b.y < 0 || b.z < 0 || b.w < 0 ||
        b.x + b.z > r.width || b.y + b.w > r.height) {
        return MakeError("sprite '" + name + "': border does not fit the rectangle");
    }
    return std::make_shared<Sprite>(std::move(texture), shape, std::move(name));
}

// The texture is read without a test, so it must not be null.
std::shared_ptr<Sprite> Sprite::CreateWhole(std::shared_ptr<Texture> texture, std::string name) {
    SpriteShape shape;
    shape.rect = Rect{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return std::make_shared<Sprite>(std::move(texture), shape, std::move(name));
}

} // namespace skiff::engine
