#pragma once
// Skeleton: one posed instance of skeleton data. Bones hold their local values (set by the setup pose and
// by animations) and, after UpdateWorldTransform, their world matrix; slots hold a colour and the
// attachment shown; the draw order lists slots back to front. The whole skeleton can be flipped on
// either axis and placed at a position.

#include "engine/skeleton/SkeletonData.h"

#include <memory>
#include <vector>

namespace skiff::engine::skeleton {

struct Bone {
    const BoneData* data = nullptr;
    int parent = -1; // data->parent, kept here for the per-frame walk
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    // World matrix: (worldX, worldY) + [a b; c d] * point.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;

    Vector2 LocalToWorld(Vector2 point) const {
        return {a * point.x + b * point.y + worldX, c * point.x + d * point.y + worldY};
    }
    float WorldRotationX() const;
};

struct Slot {
    const SlotData* data = nullptr;
    Color color = Color::White();
    const RegionAttachment* attachment = nullptr;
};

class Skeleton {
public:
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    const SkeletonData& Data() const { return *mData; }
    const std::shared_ptr<const SkeletonData>& SharedData() const { return mData; }
    std::vector<Bone>& Bones() { return mBones; }
    const std::vector<Bone>& Bones() const { return mBones; }
    std::vector<Slot>& Slots() { return mSlots; }
    const std::vector<Slot>& Slots() const { return mSlots; }
    std::vector<int>& DrawOrder() { return mDrawOrder; }
    const std::vector<int>& DrawOrder() const { return mDrawOrder; }

    // The skin attachments are looked up in first, then the default skin. Returns false, keeping the
    // current skin, for an unknown name.
    bool SetSkin(const std::string& name);
    const Skin* GetSkin() const { return mSkin; }
    // The attachment `name` of the slot in the current or default skin; nullptr when neither has it.
    const RegionAttachment* FindAttachment(int slot, const std::string& name) const;

    void SetToSetupPose();
    void SetBonesToSetupPose();
    // Colours, attachments and the draw order back to the setup pose.
    void SetSlotsToSetupPose();
    // World matrices of every bone, parents first.
    void UpdateWorldTransform();

    bool FlipX() const { return mFlipX; }
    bool FlipY() const { return mFlipY; }
    void SetFlipX(bool flip) { mFlipX = flip; }
    void SetFlipY(bool flip) { mFlipY = flip; }
    Vector2 Position() const { return mPosition; }
    void SetPosition(Vector2 position) { mPosition = position; }
    // A tint over every slot.
    Color GetColor() const { return mColor; }
    void SetColor(Color color) { mColor = color; }

private:
    std::shared_ptr<const SkeletonData> mData;
    std::vector<Bone> mBones;
    std::vector<Slot> mSlots;
    std::vector<int> mDrawOrder;
    const Skin* mSkin = nullptr;
    bool mFlipX = false;
    bool mFlipY = false;
    Vector2 mPosition;
    Color mColor = Color::White();
};

} // namespace skiff::engine::skeleton
