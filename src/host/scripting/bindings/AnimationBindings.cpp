// Script names of the animation components: UIImageAnimation, UISpriteAnimation, UITextureAnimation,
// UITextAnimation, SpineController with TrackEntry, SpineEvent and SkeletonGraphic, and UIRoleAnimation.
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/skeleton/SkeletonGraphic.h"
#include "host/animation/ParticleAnimation.h"
#include "host/animation/SpineController.h"
#include "host/animation/UIImageAnimation.h"
#include "host/animation/UIRoleAnimation.h"
#include "host/animation/UISpriteAnimation.h"
#include "host/animation/UITextAnimation.h"
#include "host/animation/UITextureAnimation.h"
#include "host/scripting/bindings/AnimationBindingSupport.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <cmath>
#include <string>

namespace skiff::host::bindings {

namespace {

using engine::Component;

// A property here takes one of two routes. texture, hCount, vCount, fps and dir are read from the
// field but written through a setter, so whatever the setter does besides storing the value also
// happens for scripts. times, isPlay and onComplete are bound to the member itself, so writing
// isPlay changes the flag without going through Play or Stop.
void BindImageAnimation(engine::lua::Binder& binder) {
    // The script name and the member often differ: times is m_Loop and dir is m_Direction. Scripts
    // look members up by these strings, so renaming a C++ field is harmless while changing a
    // string breaks the scripts using it. Assigning nil or a destroyed texture reaches SetTexture
    // as an empty pointer, because SharedAsset returns one for both.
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

// Scripts pass sprites as a list of raw pointers, and SharedSprites turns it into owning pointers
// before the component sees it, so the component can hold the sprites on its own account. The list
// can arrive by the SetSprites method or by the sprites property, and the two end in different
// component functions.
void BindSpriteAnimation(engine::lua::Binder& binder) {
    // fps is written through SetFps, while the isPlay, isLoop, isSnap and isDestroyOnFinish flags
    // are plain field writes that take effect when the component next reads them. Length is
    // offered for reading alone, as it comes from a member function and has no setter.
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
                // The property has its own entry, SetSpritesProperty, and must not be folded into
                // SetSprites without comparing the two. Destroyed sprites are dropped first, which
                // moves later frames down: from five sprites with the third destroyed, four arrive
                // and the old fourth sits at index 2.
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

// Two writes of the texture exist side by side: the SetTexture method calls the component's
// function, while the texture property stores the shared owner in the field and calls nothing
// else. A script that needs what SetTexture does beyond storing must call the method.
void BindTextureAnimation(engine::lua::Binder& binder) {
    // The counts, the rate and both flags are bound as bare fields, so a new value is stored with
    // no range check at this level. The mixed capitals of hCount, VCount and Fps are part of the
    // script interface, as Lua names are case-sensitive.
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

// Scripts can tune this component through its two fields but cannot start or stop it by a method
// bound here; what they get beyond that comes from the Component base.
void BindTextAnimation(engine::lua::Binder& binder) {
    // Both values are written straight to the members, without a check or a notification to the
    // component.
    binder.Class<UITextAnimation>("UITextAnimation")
        .Base<Component>()
        .Property("time", &UITextAnimation::time)
        .Property("count", &UITextAnimation::count);
}

// Covers the skeletal side in four classes: the playing track, the event record, the drawn graphic
// and the controller that scripts give orders to. The setters that check their number do so
// because a bad value from a script would stay in the animation state and spoil later frames.
void BindSkeletons(engine::lua::Binder& binder) {
    using engine::skeleton::Event;
    using engine::skeleton::SkeletonGraphic;
    using engine::skeleton::TrackEntry;
    // What identifies the track and where it stands in time is readable but not writable, so a
    // script cannot move the playback position or the delay from here. Loop, the time scale, the
    // mix duration and the two thresholds can be changed on a live entry.
    binder.Class<TrackEntry>("TrackEntry")
        .ReadOnly("Animation", [](const TrackEntry& self) { return self.AnimationName(); })
        .ReadOnly("TrackIndex", [](const TrackEntry& self) { return self.trackIndex; })
        .ReadOnly("TrackTime", [](const TrackEntry& self) { return self.trackTime; })
        .ReadOnly("AnimationTime", &TrackEntry::AnimationTime)
        .ReadOnly("Duration", [](const TrackEntry& self) { return self.animation->duration; })
        .Property("Loop", &TrackEntry::loop)
        .Property(
            "TimeScale", [](const TrackEntry& self) { return self.timeScale; },
            [](TrackEntry& self, float scale) {
                // A refused value is dropped without an error and the old scale stays: after 1.5,
                // writing -1 leaves 1.5. Zero is accepted. The comparison alone would already stop
                // NaN, but positive infinity passes it, which is why isfinite is tested too.
                if (std::isfinite(scale) && scale >= 0) self.timeScale = scale;
            })
        .Property(
            "MixDuration", [](const TrackEntry& self) { return self.mixDuration; },
            [](TrackEntry& self, float duration) {
                // Same rule as the time scale: negative, infinite and NaN durations leave the
                // present one in place, and zero is a valid duration. A script that wants to know
                // whether its value was taken has to read the property back.
                if (std::isfinite(duration) && duration >= 0) self.mixDuration = duration;
            })
        .Property(
            "AttachmentThreshold", [](const TrackEntry& self) { return self.attachmentThreshold; },
            [](TrackEntry& self, float threshold) {
                // Just finiteness is required here, so negative values and values above 1 are
                // stored as they are. NaN has to be kept out because comparisons with it are
                // false, which would make a threshold test give the same answer whatever the other
                // side is.
                if (std::isfinite(threshold)) self.attachmentThreshold = threshold;
            })
        .Property(
            "DrawOrderThreshold", [](const TrackEntry& self) { return self.drawOrderThreshold; },
            [](TrackEntry& self, float threshold) {
                // Follows the attachment threshold: any finite number is stored, anything else is
                // ignored in silence.
                if (std::isfinite(threshold)) self.drawOrderThreshold = threshold;
            })
        .ReadOnly("Delay", [](const TrackEntry& self) { return self.delay; });
    // The event is a read-only record. Its name lives in the shared data object, which may be
    // absent, and then Name is an empty string instead of a null access. The time and the payload
    // values are read from the event itself, so they do not depend on that data object.
    binder.Class<Event>("SpineEvent")
        .ReadOnly("Name", [](const Event& self) { return self.data != nullptr ? self.data->name : std::string(); })
        .ReadOnly("Time", [](const Event& self) { return self.time; })
        .ReadOnly("Int", [](const Event& self) { return self.intValue; })
        .ReadOnly("Float", [](const Event& self) { return self.floatValue; })
        .ReadOnly("String", [](const Event& self) { return self.stringValue; });
    // Graphic is named as the base so that scripts can use a skeleton wherever the bound Graphic
    // members are wanted. freeze is a direct field write, while IsValid is a query that scripts
    // cannot set.
    binder.Class<SkeletonGraphic>("SkeletonGraphic")
        .Base<engine::Graphic>()
        .Property("freeze", &SkeletonGraphic::freeze)
        .ReadOnly("IsValid", &SkeletonGraphic::IsValid);
    // The track variants have names of their own, Play_Track and AddAnim_Track, instead of being
    // overloads of Play and AddAnim. Flipping can be written as a method call or as a property,
    // and both reach the same setter, so the two spellings cannot drift apart. timescale goes
    // through accessors in both directions. The five callbacks are bound as fields of the
    // controller.
    binder.Class<SpineController>("SpineController")
        .Base<Component>()
        .Method("Play", &SpineController::Play)
        .Method("AddAnim", &SpineController::AddAnim)
        .Method("Play_Track", &SpineController::Play_Track)
        .Method("AddAnim_Track", &SpineController::AddAnim_Track)
        .Method("Current", &SpineController::Current)
        .Method("Clear", &SpineController::Clear)
        .Method("SetupPose", &SpineController::SetupPose)
        .Method("Pause", &SpineController::Pause)
        .Method("Reboot", &SpineController::Reboot)
        .Method("SetRay", &SpineController::SetRay)
        .Method("SetTimeUnscale", &SpineController::SetTimeUnscale)
        .Method("SpineDoFade", &SpineController::SpineDoFade)
        .Method("SetFlipX", &SpineController::SetFlipX)
        .Method("SetFlipY", &SpineController::SetFlipY)
        .ReadOnly("Spine", &SpineController::Spine)
        .Property(
            "FlipX", [](const SpineController& self) { return self.flipx; }, &SpineController::SetFlipX)
        .Property(
            "FlipY", [](const SpineController& self) { return self.flipy; }, &SpineController::SetFlipY)
        .Property("timescale", &SpineController::GetTimeScale, &SpineController::SetTimeScale)
        .Property("onComplete", &SpineController::onComplete)
        .Property("onStart", &SpineController::onStart)
        .Property("onInterrupt", &SpineController::onInterrupt)
        .Property("onEnd", &SpineController::onEnd)
        .Property("onEvent", &SpineController::onEvent);
}

// Has nearly the same script surface as UISpriteAnimation, with the act and the grid counts added
// and without isDestroyOnFinish. The two are bound separately, each with the member pointers of
// its own class, so a change meant for both has to be made twice.
void BindRoleAnimation(engine::lua::Binder& binder) {
    // The act can be changed by calling SetAct or by writing ani_Act. The second is a bare field
    // write and skips whatever else SetAct does. hCount, VCount and the flags are bare fields as
    // well, whereas fps is written through SetFps.
    binder.Class<UIRoleAnimation>("UIRoleAnimation")
        .Base<Component>()
        .Method("SetAnimData", &UIRoleAnimation::SetAnimData)
        .Method("SetAnimSprite", &UIRoleAnimation::SetAnimSprite)
        .Method("StartAnim", &UIRoleAnimation::StartAnim)
        .Method("Play", &UIRoleAnimation::Play)
        .Method("Stop", &UIRoleAnimation::Stop)
        .Method("SetAct", &UIRoleAnimation::SetAct)
        .Method("SetSprites", [](UIRoleAnimation& self,
                                 const std::vector<engine::Sprite*>& list) { self.SetSprites(SharedSprites(list)); })
        .Property(
            "sprites", [](const UIRoleAnimation& self) { return self.ani_Sprites; },
            [](UIRoleAnimation& self, const std::vector<engine::Sprite*>& list) {
                // As with UISpriteAnimation, the assigned list loses its destroyed sprites and
                // then goes to SetSpritesProperty, not to SetSprites. An assigned list with no
                // living sprite in it arrives as an empty vector, so the component has to cope
                // with zero frames.
                self.SetSpritesProperty(SharedSprites(list));
            })
        .Property(
            "fps", [](const UIRoleAnimation& self) { return self.ani_Fps; }, &UIRoleAnimation::SetFps)
        .Property("isSnap", &UIRoleAnimation::ani_IsSnap)
        .Property("isLoop", &UIRoleAnimation::ani_IsLoop)
        .Property("isPlay", &UIRoleAnimation::ani_IsPlay)
        .ReadOnly("Length", &UIRoleAnimation::Length)
        .Property("ani_Act", &UIRoleAnimation::ani_Act)
        .Property("onComplete", &UIRoleAnimation::onComplete)
        .Property("hCount", &UIRoleAnimation::hCount)
        .Property("VCount", &UIRoleAnimation::VCount);
}

// Binds the engine's particle system and the host component ParticleAnimation as separate classes.
// Both have a Play, and which one runs depends on the object the script holds.
void BindParticles(engine::lua::Binder& binder) {
    using engine::ParticleSystem;
    // Whether it is playing and how many particles live are results of the simulation, so they are
    // read-only; scripts change them through Play, Stop, Clear and Restart.
    binder.Class<ParticleSystem>("ParticleSystem")
        .Base<engine::Graphic>()
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Restart", &ParticleSystem::Restart)
        .ReadOnly("isPlaying", &ParticleSystem::IsPlaying)
        .ReadOnly("particleCount", &ParticleSystem::ParticleCount);
    // SetScale is a method with no matching property, so scripts cannot read the scale back under
    // this class. The duration, both loop flags and the callback are plain fields.
    binder.Class<ParticleAnimation>("ParticleAnimation")
        .Base<Component>()
        .Method("Play", &ParticleAnimation::Play)
        .Method("SetScale", &ParticleAnimation::SetScale)
        .Property("duration", &ParticleAnimation::duration)
        .Property("isLoop", &ParticleAnimation::isLoop)
        .Property("forceLoop", &ParticleAnimation::forceLoop)
        .Property("onComplete", &ParticleAnimation::onComplete);
}

} // namespace

// The one function of the animation group visible outside, since the helpers above sit in an
// unnamed namespace. A new helper has to be called here as well, or its classes stay unknown to
// scripts although the code compiles.
void BindAnimation(engine::lua::Binder& binder) {
    BindImageAnimation(binder);
    BindSpriteAnimation(binder);
    BindTextureAnimation(binder);
    BindTextAnimation(binder);
    BindSkeletons(binder);
    BindRoleAnimation(binder);
    BindParticles(binder);
}

} // namespace skiff::host::bindings
