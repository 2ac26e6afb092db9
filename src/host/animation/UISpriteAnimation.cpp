// Frame stepping of UISpriteAnimation, and its end of a single pass.
#include "host/animation/UISpriteAnimation.h"

#include "engine/object/World.h"
#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Steps an image through a whole sprite list, one sprite per elapsed ani_FStep. StartAnim computes
// the step from ani_Fps and shows the first sprite; from then on Update gathers frame time, moves
// ani_Index and hands it to ShowFrame. Past the last sprite it either wraps round or stops, calls
// onComplete and, if ani_IsDestroy is set, destroys the object.
engine::Image* UISpriteAnimation::FindImage() {
    if (ani_Image.Get() == nullptr)
        ani_Image = engine::Ref<engine::Image>(GetScreenObject().GetComponent<engine::Image>());
    return ani_Image.Get();
}

void UISpriteAnimation::ShowFrame(int index) {
    engine::Image* image = FindImage();
    if (image == nullptr || index < 0 || index >= static_cast<int>(ani_Sprites.size())) return;
    image->SetSprite(ani_Sprites[static_cast<size_t>(index)]);
    if (ani_IsSnap) image->SetNativeSize();
}

void UISpriteAnimation::SetAnimData() { ani_FStep = 1.0f / static_cast<float>(ani_Fps); }

void UISpriteAnimation::SetAnimSprite() {
    FindImage();
    if (!ani_Sprites.empty()) ShowFrame(0);
}

void UISpriteAnimation::StartAnim() {
    SetAnimData();
    SetAnimSprite();
}

void UISpriteAnimation::Play() {
    ani_Index = 0;
    ani_IsPlay = true;
}

void UISpriteAnimation::SetSprites(std::vector<std::shared_ptr<engine::Sprite>> sprites) {
    ani_Sprites = std::move(sprites);
    // Takes up a value written straight to ani_Fps since the step was last computed.
    SetAnimData();
    SetAnimSprite();
}

void UISpriteAnimation::SetSpritesProperty(std::vector<std::shared_ptr<engine::Sprite>> sprites) {
    ani_Sprites = std::move(sprites);
    SetAnimSprite();
}

void UISpriteAnimation::SetFps(int fps) {
    ani_Fps = fps;
    SetAnimData();
}

float UISpriteAnimation::Length() const {
    if (ani_Sprites.empty()) return 0;
    // 12 sprites at 8 a second last 1.5 seconds.
    return static_cast<float>(ani_Sprites.size()) * (1.0f / static_cast<float>(ani_Fps));
}

void UISpriteAnimation::Update() {
    if (ani_Sprites.empty() || ani_Fps < 1 || !ani_IsPlay) return;
    ani_Delta += FrameTime();
    if (ani_Delta < ani_FStep) return;
    // An update moves on by one sprite at most and carries the surplus over, so after a long frame
    // the animation catches up during the next updates.
    ani_Delta -= ani_FStep;
    ++ani_Index;
    if (ani_Index < static_cast<int>(ani_Sprites.size())) {
        ShowFrame(ani_Index);
        return;
    }
    // Index and play flag are settled before the callback runs, so a Play called from it is not
    // undone afterwards.
    ani_Index = 0;
    ani_IsPlay = ani_IsLoop;
    if (ani_IsLoop) {
        ShowFrame(0);
        return;
    }
    engine::ScreenObject& object = GetScreenObject();
    if (onComplete) ReportScriptCall(onComplete.Call(&object), *this, "onComplete");
    // The callback may have destroyed the object already; destruction is deferred, so asking twice is safe.
    if (ani_IsDestroy && !IsDestroyed() && !object.IsPendingDestroy()) GetWorld().Destroy(object);
}

} // namespace skiff::host
