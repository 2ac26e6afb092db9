// Posing a skeleton graphic each frame and building its quads.
#include "engine/skeleton/SkeletonGraphic.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/VertexHelper.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace skiff::engine::skeleton {

bool SkeletonGraphic::Initialize(bool overwrite) {
    if (mSkeleton != nullptr && !overwrite) return true;
    mSkeleton.reset();
    mState.reset();
    if (skeletonDataAsset == nullptr || skeletonDataAsset->Data() == nullptr) return false;
    mSkeleton = std::make_unique<Skeleton>(skeletonDataAsset->Data());
    mState = std::make_unique<AnimationState>(skeletonDataAsset->Data());
    if (!initialSkinName.empty() && !mSkeleton->SetSkin(initialSkinName))
        Log::Warning("SkeletonGraphic '" + GetScreenObject().Name() + "': there is no skin '" + initialSkinName + "'");
    mSkeleton->SetSlotsToSetupPose();
    if (!startingAnimation.empty()) {
        try {
            mState->SetAnimation(0, startingAnimation, startingLoop);
        } catch (const std::invalid_argument& error) {
            Log::Warning("SkeletonGraphic '" + GetScreenObject().Name() + "': " + error.what());
        }
    }
    Pose();
    return true;
}

void SkeletonGraphic::Awake() {
    if (skeletonDataAsset != nullptr) Initialize(false);
}

void SkeletonGraphic::Update() {
    if (freeze || mState == nullptr) return;
    Advance(FrameTimeOf(GetApp().GetClock()));
}

void SkeletonGraphic::Advance(float delta) {
    if (mState == nullptr) return;
    mState->Update(delta);
    // A listener may have cleared the graphic's data in its call.
    if (mSkeleton != nullptr) Pose();
}

void SkeletonGraphic::Pose() {
    if (mSkeleton == nullptr) return;
    mSkeleton->SetBonesToSetupPose();
    mState->Apply(*mSkeleton);
    mSkeleton->UpdateWorldTransform();
    SetVerticesDirty();
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& helper) {
    helper.Clear();
    if (mSkeleton == nullptr) return;
    const float textureWidth = texture != nullptr ? static_cast<float>(texture->Width()) : 1.0f;
    const float textureHeight = texture != nullptr ? static_cast<float>(texture->Height()) : 1.0f;
    const Color tint = GetColor();
    const Color skeletonColor = mSkeleton->GetColor();
    for (int slotIndex : mSkeleton->DrawOrder()) {
        const Slot& slot = mSkeleton->Slots()[static_cast<size_t>(slotIndex)];
        const RegionAttachment* attachment = slot.attachment;
        if (attachment == nullptr) continue;
        const Bone& bone = mSkeleton->Bones()[static_cast<size_t>(slot.data->bone)];
        const float radians = attachment->rotation * std::numbers::pi_v<float> / 180.0f;
        const float cosine = std::cos(radians), sine = std::sin(radians);
        const float halfWidth = attachment->width / 2, halfHeight = attachment->height / 2;
        // Corners top-left, top-right, bottom-right, bottom-left, as the graphic's quads run.
        const Vector2 corners[4] = {
            {-halfWidth, halfHeight}, {halfWidth, halfHeight}, {halfWidth, -halfHeight}, {-halfWidth, -halfHeight}};
        const Rect& region = attachment->region;
        const Vector2 uvs[4] = {{region.xMin() / textureWidth, region.yMax() / textureHeight},
                                {region.xMax() / textureWidth, region.yMax() / textureHeight},
                                {region.xMax() / textureWidth, region.yMin() / textureHeight},
                                {region.xMin() / textureWidth, region.yMin() / textureHeight}};
        const Color32 color =
            Color32::From(Color{tint.r * skeletonColor.r * slot.color.r, tint.g * skeletonColor.g * slot.color.g,
                                tint.b * skeletonColor.b * slot.color.b, tint.a * skeletonColor.a * slot.color.a});
        std::array<UIVertex, 4> quad;
        for (size_t i = 0; i < 4; ++i) {
            Vector2 local{attachment->x + corners[i].x * cosine - corners[i].y * sine,
                          attachment->y + corners[i].x * sine + corners[i].y * cosine};
            Vector2 world = bone.LocalToWorld(local);
            quad[i].position = {world.x, world.y, 0};
            quad[i].color = color;
            quad[i].uv0 = uvs[i];
        }
        helper.AddUIVertexQuad(quad);
    }
}

std::vector<FieldInfo> SkeletonGraphic::Fields() {
    std::vector<FieldInfo> fields = MaskableGraphic::Fields();
    fields.push_back(AssetField("skeletonDataAsset", &SkeletonGraphic::skeletonDataAsset));
    fields.push_back(AssetField("texture", &SkeletonGraphic::texture));
    fields.push_back(Field("initialSkinName", &SkeletonGraphic::initialSkinName));
    fields.push_back(Field("startingAnimation", &SkeletonGraphic::startingAnimation));
    fields.push_back(Field("startingLoop", &SkeletonGraphic::startingLoop));
    fields.push_back(Field("freeze", &SkeletonGraphic::freeze));
    return fields;
}

} // namespace skiff::engine::skeleton
