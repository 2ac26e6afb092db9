// The animation components' template fields, by the names templates use.
#include "host/animation/AnimationComponents.h"

#include "engine/ui/AssetField.h"
#include "host/animation/ParticleAnimation.h"
#include "host/animation/SpineController.h"
#include "host/animation/SpriteListField.h"
#include "host/animation/UIImageAnimation.h"
#include "host/animation/UIRoleAnimation.h"
#include "host/animation/UISpriteAnimation.h"
#include "host/animation/UITextAnimation.h"
#include "host/animation/UITextureAnimation.h"

namespace skiff::host {

using engine::Field;

// Registers eight component types, giving for each the fields a template may set. An entry pairs
// the template's key with a member pointer: Field for plain values, AssetField for a texture,
// SpriteListField for a list of sprites. The keys are part of the template format, so changing a
// string cuts off templates that use it, while a member can be renamed together with its pointer.
void RegisterAnimationComponents(engine::ComponentRegistry& registry) {
    // Only settings are listed. The step sizes are worked out from the counts and the rate by
    // RebuildData, so a template has no key for them.
    registry.Register<UIImageAnimation>(
        {engine::AssetField("m_Texture", &UIImageAnimation::m_Texture), Field("m_HCount", &UIImageAnimation::m_HCount),
         Field("m_VCount", &UIImageAnimation::m_VCount), Field("m_FPS", &UIImageAnimation::m_FPS),
         Field("m_Direction", &UIImageAnimation::m_Direction), Field("m_Loop", &UIImageAnimation::m_Loop),
         Field("m_IsPlay", &UIImageAnimation::m_IsPlay)});
    // The sprite list is set as a whole or left unchanged. A null sprite stays in it as an empty
    // frame, so later frames keep their positions.
    registry.Register<UISpriteAnimation>(
        {SpriteListField("ani_Sprites", &UISpriteAnimation::ani_Sprites), Field("ani_Fps", &UISpriteAnimation::ani_Fps),
         Field("ani_IsPlay", &UISpriteAnimation::ani_IsPlay), Field("ani_IsLoop", &UISpriteAnimation::ani_IsLoop),
         Field("ani_IsSnap", &UISpriteAnimation::ani_IsSnap),
         Field("ani_IsDestroy", &UISpriteAnimation::ani_IsDestroy)});
    // The keys repeat the members' spelling, mixed case included (hCount beside VCount and Fps),
    // so tidying one would change the template format.
    registry.Register<UITextureAnimation>(
        {engine::AssetField("texture", &UITextureAnimation::texture), Field("hCount", &UITextureAnimation::hCount),
         Field("VCount", &UITextureAnimation::VCount), Field("Fps", &UITextureAnimation::Fps),
         Field("isNative", &UITextureAnimation::isNative), Field("loop", &UITextureAnimation::loop),
         Field("stop", &UITextureAnimation::stop), Field("aniAction", &UITextureAnimation::aniAction),
         SpriteListField("sprites", &UITextureAnimation::sprites)});
    registry.Register<UITextAnimation>(
        {Field("time", &UITextAnimation::time), Field("count", &UITextAnimation::count)});
    // The empty list means no template fields: the controller finds its graphic in Awake and
    // otherwise starts from its member initialisers.
    registry.Register<SpineController>({});
    registry.Register<UIRoleAnimation>(
        {SpriteListField("ani_Sprites", &UIRoleAnimation::ani_Sprites), Field("ani_Fps", &UIRoleAnimation::ani_Fps),
         Field("ani_IsSnap", &UIRoleAnimation::ani_IsSnap), Field("ani_IsLoop", &UIRoleAnimation::ani_IsLoop),
         Field("ani_IsPlay", &UIRoleAnimation::ani_IsPlay), Field("ani_Act", &UIRoleAnimation::ani_Act),
         Field("hCount", &UIRoleAnimation::hCount), Field("VCount", &UIRoleAnimation::VCount)});
    // The completion callback and the particle list are not template fields; Start fills the list.
    registry.Register<ParticleAnimation>({Field("duration", &ParticleAnimation::duration),
                                          Field("isLoop", &ParticleAnimation::isLoop),
                                          Field("forceLoop", &ParticleAnimation::forceLoop)});
    registry.Register<AnimUpdateMode>({});
}

} // namespace skiff::host
