#pragma once
// UISpriteAnimation: plays a list of sprites on the image of its object, looping or once; at the end of a
// single pass it calls back with its object and can destroy the object.

#include "engine/assets/Sprite.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Image.h"

#include <memory>
#include <vector>

namespace skiff::host {

class UISpriteAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(UISpriteAnimation)
public:
    std::vector<std::shared_ptr<engine::Sprite>> ani_Sprites;
    int ani_Fps = 8;
    bool ani_IsPlay = true;
    bool ani_IsLoop = true;
    bool ani_IsSnap = true;
    bool ani_IsDestroy = false;
    float ani_Delta = 0;
    float ani_FStep = 0.125f;
    int ani_Index = 0;
    engine::Ref<engine::Image> ani_Image;
    engine::lua::ScriptFunction onComplete;

    void SetAnimData();
    void SetAnimSprite();
    void StartAnim();
    void Play();
    void Stop() { ani_IsPlay = false; }
    void SetSprites(std::vector<std::shared_ptr<engine::Sprite>> sprites);

    // ---- Script properties ----
    const std::vector<std::shared_ptr<engine::Sprite>>& GetSprites() const { return ani_Sprites; }
    // Stores the list and shows its first frame (the frame rate is left as it was).
    void SetSpritesProperty(std::vector<std::shared_ptr<engine::Sprite>> sprites);
    void SetFps(int fps);
    // The sprites' count times the seconds per frame; 0 without sprites.
    float Length() const;

protected:
    void Start() override { StartAnim(); }
    void Update() override;
    void OnDestroy() override { onComplete.Release(); }

private:
    engine::Image* FindImage();
    void ShowFrame(int index);
};

} // namespace skiff::host
