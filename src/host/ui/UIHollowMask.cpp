// The hollow mask's set-up, its four material values and the shrink onto the hole.
#include "host/ui/UIHollowMask.h"

#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/RectTransform.h"
#include "engine/ui/Image.h"
#include "host/core/MgrUtil.h"
#include "host/resources/AssetGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/ui/ContentShaders.h"

namespace skiff::host {

void UIHollowMask::Start() { SetUp(); }

// Runs once, from whichever comes first of Start, Set and Play, so a script may place the hole
// before the first frame. The scene size is read only here.
void UIHollowMask::SetUp() {
    if (mIsStart) return;
    auto* image = GetScreenObject().GetComponent<engine::Image>();
    mImage = engine::Ref<engine::Image>(image);
    if (const DepthGameMgr* depth = MgrUtil::GetDepthGameMgr()) mSceneSize = depth->ScreenSize();
    std::shared_ptr<engine::Material> material;
    if (AssetGameMgr* assets = MgrUtil::GetAssetGameMgr())
        material = assets->LoadMaterial(content_shaders::MASK_HOLLOW_MATERIAL_PATH);
    if (material != nullptr) {
        content_shaders::Ensure(material->ShaderName(), content_shaders::MASK_HOLLOW_SHADER_PATH);
        // The hole's values go into a copy, so the loaded material and its other users keep
        // theirs.
        material = material->Clone();
    } else {
        engine::Log::Error("UIHollowMask: the material '" + std::string(content_shaders::MASK_HOLLOW_MATERIAL_PATH) +
                           "' is not loaded; the hole is kept but not drawn");
        material = std::make_shared<engine::Material>(SHADER_NAME);
    }
    if (image != nullptr) image->SetMaterial(std::move(material));
    // Update is needed only while Play's animation runs. A later Start returns at the mIsStart
    // test and so does not stop an animation already begun.
    SetEnabled(false);
    mIsStart = true;
}

engine::Material* UIHollowMask::HoleMaterial() const {
    engine::Image* image = mImage.Get();
    return image != nullptr && image->HasOwnMaterial() ? image->GetMaterial().get() : nullptr;
}

// Turns a centre-based rectangle into fractions of the scene. In a 1000 x 2000 scene, (100, -500,
// 200, 400) gives centre (0.6, 0.25) and half size (0.1, 0.1).
void UIHollowMask::RawSet(float x, float y, float w, float h) {
    engine::Material* material = HoleMaterial();
    // An unmeasured scene (a zero size) would divide by zero: the values stay as they are.
    if (material == nullptr || mSceneSize.x == 0 || mSceneSize.y == 0) return;
    material->SetFloat("_centerX", (mSceneSize.x * 0.5f + x) / mSceneSize.x); // sic: a fixed name
    material->SetFloat("_centerY", (mSceneSize.y * 0.5f + y) / mSceneSize.y); // sic: a fixed name
    material->SetFloat("_sizeX", w * 0.5f / mSceneSize.x);                    // sic: a fixed name
    material->SetFloat("_sizeY", h * 0.5f / mSceneSize.y);                    // sic: a fixed name
}

void UIHollowMask::Set(float x, float y, float w, float h, int pivot) {
    SetUp();
    // In a scene 2000 high, pivot 1 adds 1000 to y and pivot -1 takes 1000 away.
    if (pivot != 0) y += mSceneSize.y * static_cast<float>(pivot) * 0.5f;
    mRect = {x, y, w, h};
    RawSet(x, y, w, h);
}

void UIHollowMask::Set(engine::RectTransform& target, int pivot) {
    engine::Transform* parent = GetTransform().Parent();
    const engine::Vector3 world = target.Position();
    // The target may sit under another parent, so its world position is brought into the space of
    // the mask's parent.
    const engine::Vector3 local = parent != nullptr ? parent->InverseTransformPoint(world) : world;
    const engine::Vector2 size = target.SizeDelta();
    Set(local.x, local.y, size.x, size.y, pivot);
}

void UIHollowMask::Play() {
    SetUp();
    // A hole without area gives nothing to shrink onto, so any running animation is stopped
    // instead.
    if (mRect.width == 0 || mRect.height == 0) {
        SetEnabled(false);
        return;
    }
    RawSet(0, 0, mSceneSize.x, mSceneSize.y);
    // Change per second from the full screen to mRect: x and y move the centre, z and w are how
    // fast width and height shrink. In a scene 1000 wide, a hole 200 wide at x 90 is 600 wide at x
    // 45 halfway through.
    mSpeed = {mRect.x / ANIM_TIME, mRect.y / ANIM_TIME, (mSceneSize.x - mRect.width) / ANIM_TIME,
              (mSceneSize.y - mRect.height) / ANIM_TIME};
    mTime = 0;
    SetEnabled(true);
}

void UIHollowMask::Update() {
    mTime += GetApp().GetClock().DeltaTime();
    if (mTime >= ANIM_TIME) {
        // Clamped so that the last step lands on mRect instead of overshooting; RawSet below still
        // has to run in this frame to draw it.
        mTime = ANIM_TIME;
        SetEnabled(false);
    }
    RawSet(mSpeed.x * mTime, mSpeed.y * mTime, mSceneSize.x - mTime * mSpeed.z, mSceneSize.y - mTime * mSpeed.w);
}

} // namespace skiff::host
