#pragma once
// The UI layer manager: finds the UI root and its seven layers, measures the design size of the screen
// and fits wide screens (a centred 720-unit column) and tall ones (bars at the top and bottom).

#include "engine/base/Math.h"
#include "engine/object/RectTransform.h"
#include "host/core/GameMgr.h"

#include <array>
#include <string>
#include <utility>

namespace skiff::host {

class DepthGameMgr : public GameMgr {
    SKIFF_COMPONENT(DepthGameMgr)
public:
    void Initialize() override;
    // Fits a tall screen: when `pixel` is below the usable height, bars of 58 units top and bottom.
    void Adjust(float pixel);
    // Builds a layer under `parent`: stretched over it, with its own canvas sorting and a raycaster.
    engine::Transform* CreateLayer(engine::Transform* parent, const std::string& name, int order);
    void WideScreen();
    // Sets (not adds) the upper-right and lower-left offsets of every layer.
    void AdjustOffset(engine::Vector2 max, engine::Vector2 min);

    engine::Transform* UIRoot() const { return mUIRoot.Get(); }
    engine::Transform* UIBackground() const { return mUIBackground.Get(); }
    engine::Transform* UIModule() const { return mUIModule.Get(); }
    engine::Transform* UIWindow() const { return mUIWindow.Get(); }
    engine::Transform* UIPopup() const { return mUIPopup.Get(); }
    engine::Transform* UIEffect() const { return mUIEffect.Get(); }
    engine::Transform* UIInfo() const { return mUIInfo.Get(); }
    engine::Transform* UIGuide() const { return mUIGuide.Get(); }
    engine::Transform* Native() const { return mNative.Get(); }
    engine::Vector2 ScreenSize() const { return mScreenSize; }
    engine::Vector3 ScreenScale() const { return mScreenScale; }
    engine::ScreenObject* Adjustor() const { return mAdjustor.Get(); }

private:
    // The seven layer fields, back to front, with their child names.
    std::array<std::pair<engine::Ref<engine::Transform>*, const char*>, 7> Layers();
    engine::ScreenObject* InstantiateDecoration(const std::string& templateName);

    engine::Ref<engine::Transform> mUIRoot;
    engine::Ref<engine::Transform> mUIBackground;
    engine::Ref<engine::Transform> mUIModule;
    engine::Ref<engine::Transform> mUIWindow;
    engine::Ref<engine::Transform> mUIPopup;
    engine::Ref<engine::Transform> mUIEffect;
    engine::Ref<engine::Transform> mUIInfo;
    engine::Ref<engine::Transform> mUIGuide;
    engine::Ref<engine::Transform> mNative;
    engine::Vector3 mScreenScale;
    engine::Vector2 mScreenSize;
    engine::Ref<engine::ScreenObject> mAdjustor;
};

} // namespace skiff::host
