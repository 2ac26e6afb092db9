#pragma once
// UIHollowMask: a full-screen darkening image with a rectangular hole over one control (a tutorial
// spotlight). The hole is four values of the image's own copy of the material "Shaders/MaskHollow.mat":
// its centre and half size as fractions of the screen. Play shrinks the hole from the whole screen onto
// the control in ANIM_TIME seconds.

#include "engine/assets/Material.h"
#include "engine/base/Math.h"
#include "engine/object/Component.h"
#include "engine/object/ScreenObject.h"

#include <memory>

namespace skiff::engine {
class Image;
class RectTransform;
} // namespace skiff::engine

namespace skiff::host {

class UIHollowMask : public engine::Component {
    SKIFF_COMPONENT(UIHollowMask)
public:
    static constexpr float ANIM_TIME = 0.15f;
    // What the material names when its asset cannot be loaded, so the values are still kept.
    static constexpr const char* SHADER_NAME = "Custom/MaskHollow";

    bool mIsStart = false;
    engine::Ref<engine::Image> mImage;
    engine::Vector2 mSceneSize;
    engine::Rect mRect;
    float mTime = 0;
    engine::Vector4 mSpeed;

    // Places the hole at once: (x, y) its centre from the screen centre, w x h its size, in design units;
    // a pivot other than 0 moves it up by pivot halves of the scene height.
    void Set(float x, float y, float w, float h, int pivot);
    // Places the hole over a control.
    void Set(engine::RectTransform& target, int pivot);
    // Animates the hole from the whole screen onto its current place.
    void Play();

    // The image's material the four values are written to (nullptr before set-up or without an image).
    engine::Material* HoleMaterial() const;

protected:
    void Start() override;
    void Update() override;

private:
    void SetUp();
    void RawSet(float x, float y, float w, float h);
};

} // namespace skiff::host
