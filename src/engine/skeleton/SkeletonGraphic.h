#pragma once
// SkeletonGraphic: the UI graphic of a skeleton. It owns a posed Skeleton and its AnimationState, advances
// the state each frame (unless frozen), poses the skeleton and builds its mesh: one quad per slot showing
// an attachment, in draw order, textured from one atlas texture, with the skeleton's origin at the
// rectangle's pivot.

#include "engine/assets/Texture.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/skeleton/AnimationState.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonDataAsset.h"
#include "engine/ui/Graphic.h"

#include <memory>
#include <string>

namespace skiff::engine::skeleton {

class SkeletonGraphic : public MaskableGraphic, public Animated {
    SKIFF_COMPONENT(SkeletonGraphic)
public:
    std::shared_ptr<SkeletonDataAsset> skeletonDataAsset;
    std::shared_ptr<Texture> texture;
    std::string initialSkinName;
    std::string startingAnimation;
    bool startingLoop = true;
    // A frozen graphic neither advances its animations nor poses again.
    bool freeze = false;

    // Builds the skeleton and its state from the data asset (again when `overwrite`, dropping the running
    // animations). Returns false, leaving the graphic empty, without usable data; an unknown starting
    // animation is logged and skipped.
    bool Initialize(bool overwrite);
    bool IsValid() const { return mSkeleton != nullptr; }
    Skeleton* GetSkeleton() { return mSkeleton.get(); }
    AnimationState* GetAnimationState() { return mState.get(); }

    // Advances by `delta` seconds, poses and marks the mesh for rebuilding; what each frame does.
    void Advance(float delta);
    // Poses from the state's current times without advancing them.
    void Pose();

    const Texture* MainTexture() const override { return texture.get(); }
    static std::vector<FieldInfo> Fields();

protected:
    void Awake() override;
    void Update() override;
    void OnPopulateMesh(VertexHelper& helper) override;
    bool WritesMeshDirectly() const override { return true; }
    bool PopulateMeshDirect(Mesh& mesh) override;

private:
    // What a quad of the mesh last drawn directly shows besides its corners. A skeleton's colours and
    // attachments seldom change from frame to frame while its bones move every frame, so a rebuild writes
    // a quad's colours and texture coordinates only when these differ.
    struct QuadLook {
        const RegionAttachment* attachment = nullptr;
        Color slotColor;
        bool operator==(const QuadLook&) const = default;
    };
    static_assert(sizeof(QuadLook) == sizeof(const RegionAttachment*) + sizeof(Color), "compared as bytes: no padding");
    // What every quad shares; any change rewrites them all.
    struct MeshLook {
        const Mesh* mesh = nullptr;
        const Texture* texture = nullptr;
        int textureWidth = 0, textureHeight = 0;
        Color tint;
        bool operator==(const MeshLook&) const = default;
    };

    // Writes the mesh for `quads` quads; false, leaving the mesh to be written again, when the skeleton
    // shows another number.
    bool WriteQuads(Mesh& mesh, size_t quads);

    std::unique_ptr<Skeleton> mSkeleton;
    std::unique_ptr<AnimationState> mState;
    MeshLook mWrittenLook;
    std::vector<QuadLook> mWrittenQuads;
};

} // namespace skiff::engine::skeleton
