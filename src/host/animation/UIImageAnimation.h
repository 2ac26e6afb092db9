#pragma once
// UIImageAnimation: plays one row of a sprite-sheet texture on the raw image of its object by moving the
// image's UV rectangle, for a finite or endless number of passes, with a completion callback.

#include "engine/assets/Texture.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/object/AnimatedComponent.h"
#include "engine/object/ScreenObject.h"
#include "engine/ui/RawImage.h"

#include <memory>

namespace skiff::host {

class UIImageAnimation : public engine::AnimatedComponent {
    SKIFF_COMPONENT(UIImageAnimation)
public:
    std::shared_ptr<engine::Texture> m_Texture;
    int m_HCount = 1;
    int m_VCount = 1;
    int m_FPS = 8;
    int m_Direction = 0;
    int m_Loop = -1; // passes still to play; below zero plays forever
    bool m_IsPlay = true;
    engine::lua::ScriptFunction onComplete;

    float m_DeltaTime = 0;
    float m_HStep = 1;
    float m_VStep = 1;
    float m_FStep = 0.125f;
    int m_Index = 0;
    engine::Ref<engine::RawImage> m_Image;
    engine::Rect m_UVRect{0, 0, 1, 1};

    void RebuildData();
    void RebuildRect();
    void RebuildTexture();
    void RebuildAll();
    void Play();
    void Stop() { m_IsPlay = false; }

    // ---- Script properties ----
    const std::shared_ptr<engine::Texture>& GetTexture() const { return m_Texture; }
    void SetTexture(std::shared_ptr<engine::Texture> texture);
    void SetHCount(int count);
    void SetVCount(int count);
    void SetFps(int fps);
    void SetDir(int direction);

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override { onComplete.Release(); }

private:
    // The raw image of this object, looked up once; nullptr when there is none.
    engine::RawImage* FindImage();
    void ShowFrame(int index);
};

} // namespace skiff::host
