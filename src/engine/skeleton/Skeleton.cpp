// Setup pose, skins and world transforms of a skeleton instance.
#include "engine/skeleton/Skeleton.h"

#include "engine/skeleton/TurnSines.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace skiff::engine::skeleton {

namespace {
constexpr float DEGREES_TO_RADIANS = std::numbers::pi_v<float> / 180.0f;
} // namespace

float Bone::WorldRotationX() const { return std::atan2(c, a) / DEGREES_TO_RADIANS; }

Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : mData(std::move(data)) {
    mBones.resize(mData->bones.size());
    for (size_t i = 0; i < mBones.size(); ++i) {
        mBones[i].data = &mData->bones[i];
        mBones[i].parent = mData->bones[i].parent;
    }
    mSlots.resize(mData->slots.size());
    for (size_t i = 0; i < mSlots.size(); ++i) mSlots[i].data = &mData->slots[i];
    SetToSetupPose();
    UpdateWorldTransform();
}

bool Skeleton::SetSkin(const std::string& name) {
    const Skin* skin = mData->FindSkin(name);
    if (skin == nullptr) return false;
    mSkin = skin;
    // Slots showing an attachment by name pick up the new skin's one of the same name.
    for (size_t i = 0; i < mSlots.size(); ++i) {
        if (mSlots[i].attachment == nullptr) continue;
        if (const RegionAttachment* found = FindAttachment(static_cast<int>(i), mSlots[i].attachment->name))
            mSlots[i].attachment = found;
    }
    return true;
}

const RegionAttachment* Skeleton::FindAttachment(int slot, const std::string& name) const {
    if (mSkin != nullptr)
        if (const RegionAttachment* found = mSkin->Find(slot, name)) return found;
    return mData->skins.empty() ? nullptr : mData->skins.front().Find(slot, name);
}

void Skeleton::SetToSetupPose() {
    SetBonesToSetupPose();
    SetSlotsToSetupPose();
}

void Skeleton::SetBonesToSetupPose() {
    for (Bone& bone : mBones) {
        bone.x = bone.data->x;
        bone.y = bone.data->y;
        bone.rotation = bone.data->rotation;
        bone.scaleX = bone.data->scaleX;
        bone.scaleY = bone.data->scaleY;
    }
}

void Skeleton::SetSlotsToSetupPose() {
    mDrawOrder.resize(mSlots.size());
    for (size_t i = 0; i < mSlots.size(); ++i) {
        Slot& slot = mSlots[i];
        slot.color = slot.data->color;
        slot.attachment =
            slot.data->attachment.empty() ? nullptr : FindAttachment(static_cast<int>(i), slot.data->attachment);
        mDrawOrder[i] = static_cast<int>(i);
    }
}

void Skeleton::UpdateWorldTransform() {
    const float flipX = mFlipX ? -1.0f : 1.0f;
    const float flipY = mFlipY ? -1.0f : 1.0f;
    Bone* bones = mBones.data();
    const size_t count = mBones.size();
    // Two passes: the local matrices first, which depend on nothing but the bone, their sines and
    // cosines a block at a time; then the walk down the hierarchy, which is a chain of parent products.
    constexpr size_t CHUNK = 64;
    for (size_t first = 0; first < count; first += CHUNK) {
        const size_t inChunk = std::min(CHUNK, count - first);
        // Padded to whole vectors of four, so no angle takes the scalar tail.
        const size_t padded = (inChunk + 3) & ~size_t{3};
        float degrees[CHUNK], sines[CHUNK], cosines[CHUNK];
        for (size_t i = 0; i < inChunk; ++i) degrees[i] = bones[first + i].rotation;
        for (size_t i = inChunk; i < padded; ++i) degrees[i] = 0;
        SinesAndCosines(degrees, sines, cosines, padded);
        for (size_t i = 0; i < inChunk; ++i) {
            Bone& bone = bones[first + i];
            bone.a = cosines[i] * bone.scaleX;
            bone.b = -sines[i] * bone.scaleY;
            bone.c = sines[i] * bone.scaleX;
            bone.d = cosines[i] * bone.scaleY;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        Bone& bone = bones[i];
        const float la = bone.a, lb = bone.b, lc = bone.c, ld = bone.d;
        if (bone.parent < 0) {
            // The root's parent is the skeleton itself: its flips and its position.
            bone.a = flipX * la;
            bone.b = flipX * lb;
            bone.c = flipY * lc;
            bone.d = flipY * ld;
            bone.worldX = flipX * bone.x + mPosition.x;
            bone.worldY = flipY * bone.y + mPosition.y;
            continue;
        }
        // Parents come before children in the data, so the parent's matrix is already this frame's.
        const Bone& parent = bones[bone.parent];
        bone.a = parent.a * la + parent.b * lc;
        bone.b = parent.a * lb + parent.b * ld;
        bone.c = parent.c * la + parent.d * lc;
        bone.d = parent.c * lb + parent.d * ld;
        bone.worldX = parent.a * bone.x + parent.b * bone.y + parent.worldX;
        bone.worldY = parent.c * bone.x + parent.d * bone.y + parent.worldY;
    }
}

} // namespace skiff::engine::skeleton
