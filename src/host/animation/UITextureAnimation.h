#pragma once
// UITextureAnimation: cuts a sprite-sheet texture into a grid of sprites, one row per action, and plays the
// current action's row on the image of its object; a single pass ends by hiding the object.

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/Image.h"

#include <memory>
#include <vector>

namespace skiff::host {

class UITextureAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(UITextureAnimation)
public:
    std::shared_ptr<engine::Texture> texture;
    int hCount = 4;
    int VCount = 4;
    int Fps = 10;
    bool isNative = true;
    bool loop = true;
    bool stop = false;
    int aniAction = 0;
    std::vector<std::shared_ptr<engine::Sprite>> sprites;
    engine::Ref<engine::Image> image;
    float delta = 0;
    int iamgeid = 0; // sic: the name scripts and templates use

    void Play();
    void SetStop(bool flag) { stop = flag; }
    void SetAction(int act);
    void SetSprite(std::vector<std::shared_ptr<engine::Sprite>> list);
    void SetTexture(std::shared_ptr<engine::Texture> sheet);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    // Cuts `texture` into hCount x VCount sprites, row by row from the bottom; a count below 1 or a
    // texture smaller than one frame per cell leaves no sprites.
    void CutSprites();
    void ShowFrame(int index);
};

} // namespace skiff::host
