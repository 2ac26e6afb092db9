// The start-time scaling of UIAdaptive and UINativeAdjustor, and UIPixelPerfectCamera's camera size.
#include "host/ui/UIAdaptive.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/loop/App.h"
#include "engine/object/World.h"
#include "engine/ui/Camera.h"
#include "host/core/MgrUtil.h"
#include "host/services/DepthGameMgr.h"

#include <sstream>

namespace skiff::host {

void UIAdaptive::Start() {
    const DepthGameMgr* depth = MgrUtil::GetDepthGameMgr();
    if (depth == nullptr) return;
    const engine::Vector2 size = depth->ScreenSize();
    if (size.x <= 0 || size.y <= 0) return; // not measured yet: no ratio to fit
    const float ratio = size.x / size.y;
    if (ratio == DESIGN_ASPECT) return;
    const float factor = DESIGN_ASPECT / ratio;
    GetTransform().SetLocalScale({factor, factor, 1});
}

void UINativeAdjustor::Start() {
    const DepthGameMgr* depth = MgrUtil::GetDepthGameMgr();
    if (depth == nullptr) return;
    const engine::Vector3 root = depth->ScreenScale();
    // A zero root scale (the root not measured yet) would give an infinite scale: leave the object as it is.
    if (root.x == 0 || root.y == 0 || root.z == 0) return;
    GetTransform().SetLocalScale({scale / root.x, scale / root.y, scale / root.z});
}

void UINativeAdjustor::Reset() {
    engine::ScreenObject* root = GetWorld().FindWithTag("UIRoot"); // sic: a fixed name
    if (root == nullptr) return;
    const engine::Vector3 rootScale = root->GetTransform().LocalScale();
    if (rootScale.x == 0 || rootScale.y == 0 || rootScale.z == 0) {
        engine::Log::Error("UINativeAdjustor: the UIRoot's scale has a zero axis; the scale is left as it is");
        return;
    }
    GetTransform().SetLocalScale({scale / rootScale.x, scale / rootScale.y, scale / rootScale.z});
}

void UIPixelPerfectCamera::Start() {
    SKIFF_LOG_RETURN_IF(pixelsPerUnit <= 0 || ppuScale <= 0, engine::Log::Error,
                        "UIPixelPerfectCamera needs positive pixelsPerUnit and ppuScale");
    const auto height = static_cast<float>(GetApp().GetDevice().ScreenHeight());
    const float size = (1.0f / ((2.0f / height) * static_cast<float>(pixelsPerUnit))) / static_cast<float>(ppuScale);
    std::ostringstream line;
    line << "######:" << size;
    engine::Log::Info(line.str());
    if (engine::Camera* camera = engine::Camera::Main(GetWorld())) camera->SetOrthographicSize(size);
}

} // namespace skiff::host
