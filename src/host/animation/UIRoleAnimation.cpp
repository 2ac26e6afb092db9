// Frame stepping of UIRoleAnimation within the current action's row.
#include "host/animation/UIRoleAnimation.h"

#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// Plays one row of a flat sprite list on an image. ani_Act picks the row and ani_Index the column,
// and Update and the setters turn them into a list index for ShowFrame, which ignores one outside
// the list. Update moves the column on once enough frame time has gathered in ani_Delta; the step
// it compares with comes from SetAnimData, run by StartAnim and SetFps.
engine::Image* UIRoleAnimation::FindImage() {
    if (ani_Image.Get() == nullptr)
        ani_Image = engine::Ref<engine::Image>(GetScreenObject().GetComponent<engine::Image>());
    return ani_Image.Get();
}

void UIRoleAnimation::ShowFrame(int index) {
    engine::Image* image = FindImage();
    // An action beyond the sheet's rows shows nothing new rather than reading past the list.
    if (image == nullptr || index < 0 || index >= static_cast<int>(ani_Sprites.size())) return;
    image->SetSprite(ani_Sprites[static_cast<size_t>(index)]);
    if (ani_IsSnap) image->SetNativeSize();
}

void UIRoleAnimation::SetAnimData() { ani_FStep = 1.0f / static_cast<float>(ani_Fps); }

void UIRoleAnimation::SetAnimSprite() {
    FindImage();
    if (!ani_Sprites.empty()) ShowFrame(ani_Act * hCount);
}

void UIRoleAnimation::StartAnim() {
    SetAnimData();
    SetAnimSprite();
}

void UIRoleAnimation::Start() {
    if (!ani_Sprites.empty()) StartAnim();
}

void UIRoleAnimation::Play() {
    ani_Index = 0;
    ani_IsPlay = true;
}

void UIRoleAnimation::SetAct(int act) {
    // Setting the current action again changes nothing, so a caller may repeat it every frame
    // without throwing the row back to its first column.
    if (act == ani_Act) return;
    ani_Act = act;
    ShowFrame(ani_Act * hCount);
    ani_Index = 0;
    ani_IsPlay = true;
}

void UIRoleAnimation::SetSprites(std::vector<std::shared_ptr<engine::Sprite>> sprites) {
    ani_Sprites = std::move(sprites);
    ShowFrame(ani_Act * hCount);
}

void UIRoleAnimation::SetFps(int fps) {
    ani_Fps = fps;
    SetAnimData();
}

void UIRoleAnimation::SetSpritesProperty(std::vector<std::shared_ptr<engine::Sprite>> sprites) {
    ani_Sprites = std::move(sprites);
    SetAnimSprite();
}

float UIRoleAnimation::Length() const {
    if (ani_Sprites.empty()) return 0;
    return static_cast<float>(ani_Sprites.size()) * (1.0f / static_cast<float>(ani_Fps));
}

void UIRoleAnimation::Update() {
    if (ani_Sprites.empty() || ani_Fps < 1 || !ani_IsPlay) return;
    ani_Delta += FrameTime();
    if (!(ani_Delta > ani_FStep)) return;
    // The surplus is kept for the next step: at 8 frames a second, 0.13 gathered seconds leave
    // 0.005.
    ani_Delta -= ani_FStep;
    ++ani_Index;
    if (ani_Index >= hCount) {
        // Without looping this is cleared before the callback, so a Play called from there stays
        // in force.
        ani_IsPlay = ani_IsLoop;
        if (!ani_IsLoop) {
            if (onComplete) ReportScriptCall(onComplete.Call(&GetScreenObject()), *this, "onComplete");
            return;
        }
        ani_Index = 0;
    }
    // With hCount 4, action 2 and column 1 this is sprite 9.
    ShowFrame(ani_Index + hCount * ani_Act);
}

} // namespace skiff::host
