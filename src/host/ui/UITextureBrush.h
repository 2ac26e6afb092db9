#pragma once
// The two widgets that paint on their image with a circular brush, each on a private writable copy of
// the image's texture so the shared asset (and every other image showing it) stays as it was:
// UIFogImage clears fog with a soft edge (fog of war); UIScrapeImage is a scratch card that tells the
// scripts when rubbing starts and when a share of its area is cleared.

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/EventHandlers.h"
#include "host/ui/RectOffset.h"

#include <memory>
#include <vector>

namespace skiff::engine {
class Image;
class RectTransform;
} // namespace skiff::engine

namespace skiff::host {

class UIFogImage : public engine::Component {
    SKIFF_COMPONENT(UIFogImage)
public:
    int radius = 15; // fog fully cleared within this many texture pixels
    int alpha = 40;  // end of the soft edge, in texture pixels

    engine::Ref<engine::Image> mImage;
    std::shared_ptr<engine::Sprite> mSprite;
    engine::Ref<engine::Transform> mTransform;
    std::shared_ptr<engine::Texture> mTexture;
    engine::Vector2 mScale;
    bool mIsInit = false;

    // Makes a fresh writable copy of the image's texture and shows it (nothing without a sprite).
    void Init();
    // Clears fog around a point of the image's local space (origin at its centre).
    void SetPixel(engine::Vector2 position);
    // The alpha of the copy's pixel under the point (0 before Init).
    float GetPixelAlpha(engine::Vector2 position) const;
    // All pixels of the copy, bottom row first, to save and restore the fog; a list of the wrong size is
    // refused with a log line.
    void SetPixels(const std::vector<engine::Color>& colors);
    std::vector<engine::Color> GetPixels() const;
};

// Texture pixels along each border that do not count towards a scratch card's completion.
using TexturePadding = RectOffset;

class UIScrapeImage : public engine::Component, public engine::IPointerDownHandler, public engine::IPointerUpHandler {
    SKIFF_COMPONENT(UIScrapeImage)
public:
    TexturePadding padding;
    int radius = 10;
    float percent = 1;
    engine::lua::ScriptFunction onStart;
    engine::lua::ScriptFunction onFinish;

    engine::Ref<engine::Image> mImage;
    engine::Ref<engine::Transform> mTransform;
    std::shared_ptr<engine::Sprite> mSprite;
    std::shared_ptr<engine::Texture> mTexture;
    engine::Rect mInteraction;
    int mTotalPixels = 0;
    int mChangePixels = 0;
    bool mIsDown = false;

    // Restores the card on a fresh copy of the texture and starts counting again.
    void Reset();
    void OnPointerDown(engine::PointerEventData& eventData) override;
    void OnPointerUp(engine::PointerEventData& eventData) override;
    // Rubs the card at a texture pixel (what the pointer does each frame while it is down).
    void Scratch(int x, int y);
    // Whether the per-frame rubbing runs (off once onFinish was called, until Reset).
    bool IsScratching() const { return mStepOn; }

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    bool mStepOn = false;
    int mPointerId = -1;
};

} // namespace skiff::host
