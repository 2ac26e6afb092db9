// Posing a skeleton graphic each frame and building its quads.
#include "engine/skeleton/SkeletonGraphic.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/ui/AssetField.h"
#include "engine/ui/QuadMesh.h"
#include "engine/ui/VertexHelper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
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
    Advance(FrameTimeOf(GetWorld().Services()));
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

namespace {

// A colour as a mesh stores it; branch-free, with NaN taken as 0.
inline uint8_t ColorChannel(float value) {
    return static_cast<uint8_t>(std::max(0.0f, std::min(value, 1.0f)) * 255.0f + 0.5f);
}

} // namespace

bool SkeletonGraphic::PopulateMeshDirect(Mesh& mesh) {
    // Last frame's number of quads is nearly always this frame's: the quads are written for it and
    // counted on the way, and only when the count differs are they counted first and written again.
    if (WriteQuads(mesh, mWrittenQuads.size())) return true;
    size_t quads = 0;
    if (mSkeleton != nullptr)
        for (int slotIndex : mSkeleton->DrawOrder())
            quads += mSkeleton->Slots()[static_cast<size_t>(slotIndex)].attachment != nullptr ? 1 : 0;
    WriteQuads(mesh, quads);
    return true;
}

bool SkeletonGraphic::WriteQuads(Mesh& mesh, size_t quads) {
    if (mSkeleton == nullptr && quads != 0) return false;
    // The channels written last time are still in the mesh only if it is the same mesh, of the same
    // size, and no other kind of fill has touched it since (those clear spareChannelsAtDefaults).
    const bool keptLayout = mWrittenLook.mesh == &mesh && mesh.spareChannelsAtDefaults &&
                            mesh.vertices.size() == 4 * quads && mWrittenQuads.size() == quads;
    if (quads == 0) {
        if (mSkeleton != nullptr)
            for (int slotIndex : mSkeleton->DrawOrder())
                if (mSkeleton->Slots()[static_cast<size_t>(slotIndex)].attachment != nullptr) return false;
        ResizeQuadMesh(mesh, 0);
        mWrittenQuads.clear();
        mWrittenLook = {};
        return true;
    }
    ResizeQuadMesh(mesh, quads);
    const Color tint = GetColor();
    const Color skeletonColor = mSkeleton->GetColor();
    const MeshLook look{
        &mesh, texture.get(), texture != nullptr ? texture->Width() : 0, texture != nullptr ? texture->Height() : 0,
        Color{tint.r * skeletonColor.r, tint.g * skeletonColor.g, tint.b * skeletonColor.b, tint.a * skeletonColor.a}};
    const bool keptLook = keptLayout && look == mWrittenLook;
    mWrittenLook = look;
    mWrittenQuads.resize(quads);
    const float inverseWidth = look.textureWidth > 0 ? 1.0f / static_cast<float>(look.textureWidth) : 1.0f;
    const float inverseHeight = look.textureHeight > 0 ? 1.0f / static_cast<float>(look.textureHeight) : 1.0f;
    const Color base = look.tint;
    Vector3* positions = mesh.vertices.data();
    Color32* colors = mesh.colors.data();
    Vector2* uvs = mesh.uv0.data();
    QuadLook* written = mWrittenQuads.data();
    QuadLook* const writtenEnd = written + quads;
    const std::vector<Slot>& slots = mSkeleton->Slots();
    const std::vector<Bone>& bones = mSkeleton->Bones();
    for (int slotIndex : mSkeleton->DrawOrder()) {
        const Slot& slot = slots[static_cast<size_t>(slotIndex)];
        const RegionAttachment* attachment = slot.attachment;
        if (attachment == nullptr) continue;
        if (written == writtenEnd) return false; // more quads than expected
        const QuadLook quadLook{attachment, slot.color};
        // Compared as bytes: float comparison's NaN handling costs branches, and equal bytes draw equally.
        if (!keptLook || std::memcmp(written, &quadLook, sizeof(QuadLook)) != 0) {
            *written = quadLook;
            const Color32 color{ColorChannel(base.r * slot.color.r), ColorChannel(base.g * slot.color.g),
                                ColorChannel(base.b * slot.color.b), ColorChannel(base.a * slot.color.a)};
            const Rect& region = attachment->region;
            const float u0 = region.xMin() * inverseWidth, u1 = region.xMax() * inverseWidth;
            const float v0 = region.yMin() * inverseHeight, v1 = region.yMax() * inverseHeight;
            // Corners top-left, top-right, bottom-right, bottom-left, as the graphic's quads run.
            uvs[0] = {u0, v1};
            uvs[1] = {u1, v1};
            uvs[2] = {u1, v0};
            uvs[3] = {u0, v0};
            colors[0] = colors[1] = colors[2] = colors[3] = color;
        }
        const Bone& bone = bones[static_cast<size_t>(slot.data->bone)];
        const float a = bone.a, b = bone.b, c = bone.c, d = bone.d, x = bone.worldX, y = bone.worldY;
        const Vector2* corners = attachment->corners;
        // Depth is 0 in every quad: a kept layout has it from the last full write.
        for (size_t i = 0; i < 4; ++i) {
            positions[i].x = a * corners[i].x + b * corners[i].y + x;
            positions[i].y = c * corners[i].x + d * corners[i].y + y;
        }
        if (!keptLayout)
            for (size_t i = 0; i < 4; ++i) positions[i].z = 0;
        positions += 4;
        colors += 4;
        uvs += 4;
        ++written;
    }
    return written == writtenEnd;
}

void SkeletonGraphic::OnPopulateMesh(VertexHelper& helper) {
    // With mesh modifiers on the object: the same quads, through the helper.
    helper.Clear();
    Mesh mesh;
    PopulateMeshDirect(mesh);
    // That mesh goes away here: the next direct fill writes every channel.
    mWrittenLook = {};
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
