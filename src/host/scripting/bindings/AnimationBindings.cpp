// Script names of the animation components: UIImageAnimation, UISpriteAnimation, UITextureAnimation and
// UITextAnimation.
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "host/animation/UIImageAnimation.h"
#include "host/animation/UISpriteAnimation.h"
#include "host/animation/UITextAnimation.h"
#include "host/animation/UITextureAnimation.h"
#include "host/scripting/bindings/AnimationBindingSupport.h"
#include "host/scripting/bindings/BindingGroups.h"

namespace skiff::host::bindings {

namespace {

using engine::Component;

void BindImageAnimation(engine::lua::Binder& binder) {
    binder.Class<UIImageAnimation>("UIImageAnimation")
        .Base<Component>()
        .Method("RebuildData", &UIImageAnimation::RebuildData)
        .Method("RebuildRect", &UIImageAnimation::RebuildRect)
        .Method("RebuildTexture", &UIImageAnimation::RebuildTexture)
        .Method("RebuildAll", &UIImageAnimation::RebuildAll)
        .Method("Play", &UIImageAnimation::Play)
        .Method("Stop", &UIImageAnimation::Stop)
        .Property(
            "texture", [](const UIImageAnimation& self) { return self.m_Texture; },
            [](UIImageAnimation& self, engine::Texture* texture) { self.SetTexture(SharedAsset(texture)); })
        .Property(
            "hCount", [](const UIImageAnimation& self) { return self.m_HCount; }, &UIImageAnimation::SetHCount)
        .Property(
            "vCount", [](const UIImageAnimation& self) { return self.m_VCount; }, &UIImageAnimation::SetVCount)
        .Property(
            "fps", [](const UIImageAnimation& self) { return self.m_FPS; }, &UIImageAnimation::SetFps)
        .Property(
            "dir", [](const UIImageAnimation& self) { return self.m_Direction; }, &UIImageAnimation::SetDir)
        .Property("times", &UIImageAnimation::m_Loop)
        .Property("isPlay", &UIImageAnimation::m_IsPlay)
        .Property("onComplete", &UIImageAnimation::onComplete);
}

void BindSpriteAnimation(engine::lua::Binder& binder) {
    binder.Class<UISpriteAnimation>("UISpriteAnimation")
        .Base<Component>()
        .Method("SetAnimData", &UISpriteAnimation::SetAnimData)
        .Method("SetAnimSprite", &UISpriteAnimation::SetAnimSprite)
        .Method("StartAnim", &UISpriteAnimation::StartAnim)
        .Method("Play", &UISpriteAnimation::Play)
        .Method("Stop", &UISpriteAnimation::Stop)
        .Method("SetSprites", [](UISpriteAnimation& self,
                                 const std::vector<engine::Sprite*>& list) { self.SetSprites(SharedSprites(list)); })
        .Property(
            "sprites", [](const UISpriteAnimation& self) { return self.ani_Sprites; },
            [](UISpriteAnimation& self, const std::vector<engine::Sprite*>& list) {
                self.SetSpritesProperty(SharedSprites(list));
            })
        .Property(
            "fps", [](const UISpriteAnimation& self) { return self.ani_Fps; }, &UISpriteAnimation::SetFps)
        .Property("isPlay", &UISpriteAnimation::ani_IsPlay)
        .Property("isLoop", &UISpriteAnimation::ani_IsLoop)
        .Property("isSnap", &UISpriteAnimation::ani_IsSnap)
        .Property("isDestroyOnFinish", &UISpriteAnimation::ani_IsDestroy)
        .ReadOnly("Length", &UISpriteAnimation::Length)
        .Property("onComplete", &UISpriteAnimation::onComplete);
}

void BindTextureAnimation(engine::lua::Binder& binder) {
    binder.Class<UITextureAnimation>("UITextureAnimation")
        .Base<Component>()
        .Method("Play", &UITextureAnimation::Play)
        .Method("SetStop", &UITextureAnimation::SetStop)
        .Method("SetAction", &UITextureAnimation::SetAction)
        .Method("SetSprite", [](UITextureAnimation& self,
                                const std::vector<engine::Sprite*>& list) { self.SetSprite(SharedSprites(list)); })
        .Method("SetTexture",
                [](UITextureAnimation& self, engine::Texture* texture) { self.SetTexture(SharedAsset(texture)); })
        .Property(
            "texture", [](const UITextureAnimation& self) { return self.texture; },
            [](UITextureAnimation& self, engine::Texture* texture) { self.texture = SharedAsset(texture); })
        .Property("hCount", &UITextureAnimation::hCount)
        .Property("VCount", &UITextureAnimation::VCount)
        .Property("Fps", &UITextureAnimation::Fps)
        .Property("isNative", &UITextureAnimation::isNative)
        .Property("loop", &UITextureAnimation::loop);
}

void BindTextAnimation(engine::lua::Binder& binder) {
    binder.Class<UITextAnimation>("UITextAnimation")
        .Base<Component>()
        .Property("time", &UITextAnimation::time)
        .Property("count", &UITextAnimation::count);
}

} // namespace

void BindAnimation(engine::lua::Binder& binder) {
    BindImageAnimation(binder);
    BindSpriteAnimation(binder);
    BindTextureAnimation(binder);
    BindTextAnimation(binder);
}

} // namespace skiff::host::bindings
