// Cutting the sheet of UITextureAnimation and stepping through an action's row.
#include "host/animation/UITextureAnimation.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/RectTransform.h"

#include <string>

namespace skiff::host {

// Cuts a texture into a grid of sprites and steps an image through the row aniAction, with iamgeid
// as the column. Awake binds the image and cuts the sheet, or hides the object when there is no
// texture; SetTexture and SetSprite can supply frames later, and their Play shows the object
// again. Update moves the column by frame time, and a single pass ends by deactivating the object
// until the next Play.
void UITextureAnimation::Awake() {
    engine::Image* found = GetScreenObject().GetComponent<engine::Image>();
    if (found == nullptr) found = &GetScreenObject().AddComponent<engine::Image>();
    found->SetRaycastTarget(false);
    image = engine::Ref<engine::Image>(found);
    if (texture == nullptr)
        GetScreenObject().SetActive(false);
    else
        CutSprites();
}

void UITextureAnimation::Start() {
    if (!sprites.empty()) Play();
}

void UITextureAnimation::CutSprites() {
    // Emptied before the checks, so a refused cut leaves no old frames and Update has nothing to
    // play.
    sprites.clear();
    if (texture == nullptr) return;
    // The counts are tested first, so the divisions after them never divide by zero.
    SKIFF_LOG_RETURN_IF(hCount < 1 || VCount < 1 || texture->Width() / hCount < 1 || texture->Height() / VCount < 1,
                        engine::Log::Warning,
                        "UITextureAnimation: a " + std::to_string(texture->Width()) + " x " +
                            std::to_string(texture->Height()) + " texture cannot be cut into " +
                            std::to_string(hCount) + " x " + std::to_string(VCount) + " frames");
    // Whole pixels only: a sheet 130 pixels wide in 4 columns gives frames of 32, and the last 2
    // pixels go unused.
    int frameWidth = texture->Width() / hCount;
    int frameHeight = texture->Height() / VCount;
    sprites.reserve(static_cast<size_t>(hCount) * static_cast<size_t>(VCount));
    for (int row = 0; row < VCount; ++row) {
        for (int column = 0; column < hCount; ++column) {
            engine::SpriteShape shape;
            shape.rect = engine::Rect{static_cast<float>(column * frameWidth), static_cast<float>(row * frameHeight),
                                      static_cast<float>(frameWidth), static_cast<float>(frameHeight)};
            shape.pivot = {0.5f, 0.5f};
            sprites.push_back(std::make_shared<engine::Sprite>(texture, shape, std::to_string(row * hCount + column)));
        }
    }
    ShowFrame(0);
    if (engine::RectTransform* rect = GetScreenObject().GetRectTransform(); rect != nullptr)
        rect->SetSizeDelta({static_cast<float>(frameWidth), static_cast<float>(frameHeight)});
}

void UITextureAnimation::ShowFrame(int index) {
    engine::Image* shown = image.Get();
    if (shown == nullptr || index < 0 || index >= static_cast<int>(sprites.size())) return;
    shown->SetSprite(sprites[static_cast<size_t>(index)]);
    if (isNative) shown->SetNativeSize();
}

void UITextureAnimation::Play() {
    iamgeid = 0;
    GetScreenObject().SetActive(true);
    stop = false;
    delta = 0;
}

void UITextureAnimation::SetAction(int act) {
    if (act == aniAction) return;
    aniAction = act;
    ShowFrame(aniAction * hCount);
    Play();
}

void UITextureAnimation::SetSprite(std::vector<std::shared_ptr<engine::Sprite>> list) {
    sprites = std::move(list);
    ShowFrame(aniAction * hCount);
    Play();
}

void UITextureAnimation::SetTexture(std::shared_ptr<engine::Texture> sheet) {
    texture = std::move(sheet);
    CutSprites();
    // CutSprites ends on sprite 0, so the current action's first column has to be put up again.
    ShowFrame(aniAction * hCount);
    Play();
}

void UITextureAnimation::Update() {
    if (sprites.empty()) return;
    // Being stopped shows the row's first frame, not the one it was stopped on.
    if (stop) {
        ShowFrame(aniAction * hCount);
        return;
    }
    delta += FrameTime();
    if (!(delta > 1.0f / static_cast<float>(Fps))) return;
    // The surplus is dropped here: at 10 frames a second, 0.13 gathered seconds count as one step.
    delta = 0;
    ++iamgeid;
    if (iamgeid >= hCount) {
        if (!loop) {
            GetScreenObject().SetActive(false);
            return;
        }
        iamgeid = 0;
    }
    ShowFrame(iamgeid + hCount * aniAction);
}

} // namespace skiff::host
