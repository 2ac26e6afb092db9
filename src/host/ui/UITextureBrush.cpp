// The fog and scratch-card brushes and their writable texture copies.
#include "host/ui/UITextureBrush.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "host/services/Util.h"
#include "host/ui/ListenerSupport.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace skiff::host {

using engine::Color;
using engine::Texture;

namespace {

// A full copy of the sprite's texture, shown on the image through a new sprite of the old one's shape.
// nullptr (the image left alone) when the sprite's texture is gone.
std::shared_ptr<Texture> ShowWritableCopy(engine::Image& image, const engine::Sprite& sprite) {
    // The brushes write only into the copy, so the source texture, which other images may share,
    // keeps its pixels.
    const std::shared_ptr<Texture>& source = sprite.SharedTexture();
    if (source == nullptr || !source->IsAlive()) return nullptr;
    // The copy has the source's exact size, which the unchecked std::copy below relies on.
    auto copy = std::make_shared<Texture>(source->Width(), source->Height(), source->Name());
    std::copy(source->Pixels().begin(), source->Pixels().end(), copy->MutablePixels().begin());
    copy->Apply();
    auto shown = engine::Sprite::Create(copy, sprite.Shape(), sprite.Name());
    // Tested before the image is touched: on failure it keeps its current sprite and the caller
    // gets nullptr.
    SKIFF_LOG_RETURN_IF(!shown, engine::Log::Error,
                        "the copy of the texture '" + source->Name() + "' cannot be shown: " + shown.ErrorText(),
                        nullptr);
    image.SetSprite(std::move(shown).Value());
    return copy;
}

// The offsets in [-reach, reach) on one axis whose pixel centre + offset lies in [0, size): the brush
// loops only over the texture, so a brush far larger than the texture still costs only the texture.
struct Span {
    int from, to; // to excluded
};
// With centre 3, reach 10 and size 100 the span is -3 to 10, so pixels 0 to 12 are visited. A
// centre of 200 gives -10 to -100, an empty span that the loops skip. The sums are done in long
// long because negating or subtracting extreme ints would overflow.
Span ClampedSpan(int centre, int reach, int size) {
    const long long from = std::max<long long>(-static_cast<long long>(reach), -static_cast<long long>(centre));
    const long long to = std::min<long long>(reach, static_cast<long long>(size) - centre);
    return {static_cast<int>(std::clamp<long long>(from, INT32_MIN, INT32_MAX)),
            static_cast<int>(std::clamp<long long>(to, INT32_MIN, INT32_MAX))};
}

} // namespace

// ---- UIFogImage ----

void UIFogImage::Init() {
    // The sprite is remembered on the first call only, because ShowWritableCopy then replaces the
    // one on the image. A later Init copies the remembered original again and so brings the whole
    // fog back.
    if (!mIsInit) {
        auto* image = GetScreenObject().GetComponent<engine::Image>();
        mImage = engine::Ref<engine::Image>(image);
        mSprite = image != nullptr ? image->GetSprite() : nullptr;
        mTransform = engine::Ref<engine::Transform>(&GetTransform());
        mIsInit = true;
    }
    engine::Image* image = mImage.Get();
    if (image == nullptr || mSprite == nullptr) return;
    auto copy = ShowWritableCopy(*image, *mSprite);
    if (copy == nullptr) return;
    // Replaced only once a new copy exists; a failed copy leaves the earlier texture in use.
    mTexture = std::move(copy);
    engine::RectTransform* transform = image->GetScreenObject().GetRectTransform();
    const engine::Rect rect = transform != nullptr ? transform->GetRect() : engine::Rect{};
    // Local units per texture pixel: an image 400 wide over a texture of 200 gives 2. A missing
    // rectangle gives 0, which MapToPixel turns into a refusal.
    mScale = {rect.width / static_cast<float>(mTexture->Width()), rect.height / static_cast<float>(mTexture->Height())};
}

namespace {

// The texture pixel under a local point; false when the image has no size to map through.
bool MapToPixel(engine::Vector2 position, engine::Vector2 scale, const Texture& texture, int& px, int& py) {
    // Points are measured from the middle of the texture: x = 50 at scale 2 on a width of 200 is
    // 25 + 100 = pixel 125. floor, unlike a cast, puts -0.5 in pixel -1, outside the texture,
    // rather than in pixel 0.
    const double x = std::floor(position.x / scale.x + texture.Width() * 0.5);
    const double y = std::floor(position.y / scale.y + texture.Height() * 0.5);
    // A scale of 0 makes the division infinite or NaN, and both end here. The 1e9 limit keeps the
    // casts below within int.
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return false;
    px = static_cast<int>(x);
    py = static_cast<int>(y);
    return true;
}

} // namespace

// Wipes a round hole around the point, sized in texture pixels: alpha 0 inside radius, then a fade
// up to full alpha at the distance named alpha. Strokes only ever lower a pixel's alpha, so
// overlapping ones merge without restoring fog.
void UIFogImage::SetPixel(engine::Vector2 position) {
    if (mTexture == nullptr) return;
    int px = 0, py = 0;
    SKIFF_LOG_RETURN_IF(!MapToPixel(position, mScale, *mTexture, px, py), engine::Log::Error,
                        "UIFogImage: the image has no size, so no pixel lies under a point");
    const Span xs = ClampedSpan(px, alpha, mTexture->Width());
    const Span ys = ClampedSpan(py, alpha, mTexture->Height());
    const float soft = static_cast<float>(alpha) - static_cast<float>(radius);
    bool changed = false;
    for (int dy = ys.from; dy < ys.to; ++dy) {
        for (int dx = xs.from; dx < xs.to; ++dx) {
            const float d = std::hypot(static_cast<float>(dx), static_cast<float>(dy));
            // The spans cover a square; this cuts its corners off to leave a disc.
            if (d > static_cast<float>(alpha)) continue;
            // Compared as the stored bytes, so a second stroke over the same spot changes nothing.
            engine::Color32 pixel = mTexture->GetPixel32(px + dx, py + dy);
            if (d < static_cast<float>(radius)) {
                if (pixel.a == 0) continue;
                pixel.a = 0;
            } else {
                // Without a soft band (the outer radius not beyond the inner one) nothing fades here.
                const float a = soft > 0 ? (d - static_cast<float>(radius)) / soft : 1.0f;
                // With radius 10 and alpha 20, a pixel at distance 15 gets 5 / 10 = 0.5. Without a
                // soft band the target is 255, which no pixel exceeds, so the next test skips it.
                const uint8_t target = engine::Color32::From(Color{0, 0, 0, a}).a;
                if (pixel.a <= target) continue;
                pixel.a = target;
            }
            mTexture->SetPixel32(px + dx, py + dy, pixel);
            changed = true;
        }
    }
    // One Apply for the whole stroke, and none when each pixel was already as clear as asked.
    if (changed) mTexture->Apply();
}

// Returns 0 for a cleared pixel, but also before Init has made a texture and when the image has no
// size; the result alone does not tell these apart.
float UIFogImage::GetPixelAlpha(engine::Vector2 position) const {
    if (mTexture == nullptr) return 0;
    int px = 0, py = 0;
    if (!MapToPixel(position, mScale, *mTexture, px, py)) return 0;
    return mTexture->GetPixel(px, py).a;
}

void UIFogImage::SetPixels(const std::vector<Color>& colors) {
    SKIFF_LOG_RETURN_IF(mTexture == nullptr, engine::Log::Error,
                        "UIFogImage.SetPixels: Init has made no texture to write");
    const size_t expected = static_cast<size_t>(mTexture->Width()) * static_cast<size_t>(mTexture->Height());
    // The list must cover the whole texture, one colour per pixel; a shorter or longer one is
    // refused before anything is written.
    SKIFF_LOG_RETURN_IF(colors.size() != expected, engine::Log::Error,
                        "UIFogImage.SetPixels: " + std::to_string(colors.size()) + " colours for a texture of " +
                            std::to_string(expected) + " pixels");
    mTexture->SetPixels(colors);
    mTexture->Apply();
}

std::vector<Color> UIFogImage::GetPixels() const {
    return mTexture != nullptr ? mTexture->GetPixels() : std::vector<Color>{};
}

// ---- UIScrapeImage ----

void UIScrapeImage::Start() {
    auto* image = GetScreenObject().GetComponent<engine::Image>();
    mImage = engine::Ref<engine::Image>(image);
    mTransform = engine::Ref<engine::Transform>(&GetTransform());
    // Taken before Reset puts a copy on the image, so that each Reset starts from the original
    // coating.
    mSprite = image != nullptr ? image->GetSprite() : nullptr;
    mInteraction = {};
    Reset();
}

void UIScrapeImage::Reset() {
    engine::Image* image = mImage.Get();
    if (image == nullptr || mSprite == nullptr) return;
    auto copy = ShowWritableCopy(*image, *mSprite);
    // On failure the earlier texture, count and state all stay as they were.
    if (copy == nullptr) return;
    mTexture = std::move(copy);
    mChangePixels = 0;
    // Padding wider than the texture gives 0, not a negative size that could multiply into a false
    // positive area.
    const int width = std::max(0, mTexture->Width() - padding.left - padding.right);
    const int height = std::max(0, mTexture->Height() - padding.top - padding.bottom);
    mInteraction = {static_cast<float>(padding.left), static_cast<float>(padding.top), static_cast<float>(width),
                    static_cast<float>(height)};
    // The area that percent refers to: a 200 by 100 texture with 10 of padding on each side counts
    // 180 * 80 = 14400 pixels.
    mTotalPixels = width * height;
    if (mTotalPixels == 0)
        engine::Log::Error("UIScrapeImage: the padding leaves no area to count, so onFinish will not come");
    percent = std::min(1.0f, percent);
    // Arms scratching and one onFinish call; Scratch disarms it when the goal is reached.
    mStepOn = true;
    // A press held during a Reset no longer scratches; the next OnPointerDown starts again.
    mIsDown = false;
}

void UIScrapeImage::OnPointerDown(engine::PointerEventData& eventData) {
    mIsDown = true;
    // Update follows this pointer by its id, so a newer press takes the stroke over.
    mPointerId = eventData.pointerId;
    if (onStart) {
        // Called through a copy, so the script may replace or clear onStart during the call.
        engine::lua::ScriptFunction call = onStart;
        ReportScriptCall(call.Call(), *this, "onStart");
    }
}

void UIScrapeImage::OnPointerUp(engine::PointerEventData&) { mIsDown = false; }

// Stamps the brush once per frame at the pointer's current place while the press lasts, until
// onFinish has been called.
void UIScrapeImage::Update() {
    if (!mStepOn || !mIsDown || mTexture == nullptr) return;
    const engine::PointerEventData* pointer = engine::EventSystem::Of(GetApp()).PressedPointer(mPointerId);
    if (pointer == nullptr) return; // a press a script made up has no pointer to follow
    engine::Transform* parent = GetTransform().Parent();
    auto* parentRect = parent != nullptr ? parent->GetScreenObject().GetRectTransform() : nullptr;
    const engine::Vector2 local = Util::ScreenPointToLocal(parentRect, pointer->position);
    // Takes the parent's local point as an offset from the texture's middle, with one unit per
    // pixel and no scale: x = 30 on a width of 200 is pixel 130.
    const double x = std::trunc(local.x + mTexture->Width() * 0.5);
    const double y = std::trunc(local.y + mTexture->Height() * 0.5);
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e9 || std::fabs(y) > 1e9) return;
    Scratch(static_cast<int>(x), static_cast<int>(y));
}

void UIScrapeImage::Scratch(int x, int y) {
    if (mTexture == nullptr) return;
    const Span xs = ClampedSpan(x, radius, mTexture->Width());
    const Span ys = ClampedSpan(y, radius, mTexture->Height());
    // Decided once for the whole stamp by its centre: with the centre outside the padded area, the
    // pixels are cleared but none is counted.
    const bool counted = x >= mInteraction.x && x <= mInteraction.x + mInteraction.width && y >= mInteraction.y &&
                         y <= mInteraction.y + mInteraction.height;
    for (int dy = ys.from; dy < ys.to; ++dy) {
        for (int dx = xs.from; dx < xs.to; ++dx) {
            if (std::hypot(static_cast<float>(dx), static_cast<float>(dy)) > static_cast<float>(radius)) continue;
            engine::Color32 pixel = mTexture->GetPixel32(x + dx, y + dy);
            // Skipping clear pixels also keeps the count right: a pixel adds to mChangePixels at
            // most once after a Reset, however often it is rubbed.
            if (pixel.a == 0) continue;
            pixel.a = 0;
            mTexture->SetPixel32(x + dx, y + dy, pixel);
            if (counted) ++mChangePixels;
        }
    }
    mTexture->Apply();
    // With 14400 pixels and percent 0.5 the goal is met at 7200. The test on mTotalPixels keeps
    // the division away from 0, and with no onFinish set scratching simply goes on.
    if (mStepOn && mTotalPixels > 0 &&
        percent <= static_cast<float>(mChangePixels) / static_cast<float>(mTotalPixels) && onFinish) {
        // Cleared before the call, so that a script which calls Reset from onFinish keeps the card
        // armed.
        mStepOn = false;
        engine::lua::ScriptFunction call = onFinish;
        ReportScriptCall(call.Call(), *this, "onFinish");
    }
}

void UIScrapeImage::OnDestroy() {
    // Lets go of the script functions with the component, so neither is held by it afterwards.
    onStart.Release();
    onFinish.Release();
}

} // namespace skiff::host
