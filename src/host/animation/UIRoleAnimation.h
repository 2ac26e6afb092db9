#pragma once
// UIRoleAnimation: a sprite-sheet character with one row of `hCount` frames per action (down, left, right,
// up), played on the image of its object; the path movement turns it by setting the action.

#include "engine/assets/Sprite.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Image.h"

#include <memory>
#include <vector>

namespace skiff::host {

class UIRoleAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(UIRoleAnimation)
public:
    int ani_Fps = 8;
    bool ani_IsSnap = true;
    bool ani_IsLoop = true;
    bool ani_IsPlay = true;
    std::vector<std::shared_ptr<engine::Sprite>> ani_Sprites;
    engine::Ref<engine::Image> ani_Image;
    float ani_Delta = 0;
    int ani_Index = 0;
    float ani_FStep = 0; // 0 until first computed: then one frame per rendered frame
    int ani_Act = 0;
    engine::lua::ScriptFunction onComplete;
    int hCount = 4;
    int VCount = 4;

    void SetAnimData();
    void SetAnimSprite();
    void StartAnim();
    void Play();
    void Stop() { ani_IsPlay = false; }
    void SetAct(int act);
    void SetSprites(std::vector<std::shared_ptr<engine::Sprite>> sprites);

    // ---- Script properties ----
    void SetFps(int fps);
    void SetSpritesProperty(std::vector<std::shared_ptr<engine::Sprite>> sprites);
    float Length() const;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onComplete.Release(); }

private:
    engine::Image* FindImage();
    void ShowFrame(int index);
};

} // namespace skiff::host
