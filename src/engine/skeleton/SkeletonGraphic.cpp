// Posing a skeleton graphic each frame and building its quads.
#include "engine/skeleton/SkeletonGraphic.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/QuadMesh.h"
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

bool SkeletonGraphic::PopulateMeshDirect(Mesh& mesh) {
    size_t quads = 0;
    if (mSkeleton != nullptr)
        for (const Slot& slot : mSkeleton->Slots()) quads += slot.attachment != nullptr ? 1 : 0;
    ResizeQuadMesh(mesh, quads);
    if (quads == 0) return true;
    const float inverseWidth = texture != nullptr ? 1.0f / static_cast<float>(texture->Width()) : 1.0f;
    const float inverseHeight = texture != nullptr ? 1.0f / static_cast<float>(texture->Height()) : 1.0f;
    const Color tint = GetColor();
    const Color skeletonColor = mSkeleton->GetColor();
    const Color base{tint.r * skeletonColor.r, tint.g * skeletonColor.g, tint.b * skeletonColor.b,
                     tint.a * skeletonColor.a};
    Vector3* positions = mesh.vertices.data();
    Color32* colors = mesh.colors.data();
    Vector2* uvs = mesh.uv0.data();
    const std::vector<Slot>& slots = mSkeleton->Slots();
    const std::vector<Bone>& bones = mSkeleton->Bones();
    for (int slotIndex : mSkeleton->DrawOrder()) {
        const Slot& slot = slots[static_cast<size_t>(slotIndex)];
        const RegionAttachment* attachment = slot.attachment;
        if (attachment == nullptr) continue;
        const Bone& bone = bones[static_cast<size_t>(slot.data->bone)];
        const Color32 color =
            QuadColor({base.r * slot.color.r, base.g * slot.color.g, base.b * slot.color.b, base.a * slot.color.a});
        const Rect& region = attachment->region;
        const float u0 = region.xMin() * inverseWidth, u1 = region.xMax() * inverseWidth;
        const float v0 = region.yMin() * inverseHeight, v1 = region.yMax() * inverseHeight;
        // Corners top-left, top-right, bottom-right, bottom-left, as the graphic's quads run.
        const Vector2 cornerUvs[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
        for (size_t i = 0; i < 4; ++i) {
            const Vector2 world = bone.LocalToWorld(attachment->corners[i]);
            positions[i] = {world.x, world.y, 0};
            colors[i] = color;
            uvs[i] = cornerUvs[i];
        }
        positions += 4;
        colors += 4;
        uvs += 4;
    }
    return true;
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& helper) {
    // With mesh modifiers on the object: the same quads, through the helper.
    helper.Clear();
    Mesh mesh;
    PopulateMeshDirect(mesh);
    for (size_t q = 0; q < mesh.vertices.size() / 4; ++q) {
        std::array<UIVertex, 4> quad;
        for (size_t i = 0; i < 4; ++i) {
            quad[i].position = mesh.vertices[4 * q + i];
            quad[i].color = mesh.colors[4 * q + i];
            quad[i].uv0 = mesh.uv0[4 * q + i];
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
