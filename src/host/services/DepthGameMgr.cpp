// UI root, layers and screen fitting.
#include "host/services/DepthGameMgr.h"

#include "engine/io/Guard.h"
#include "engine/io/Log.h"
#include "engine/object/Template.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "host/core/AppFacade.h"
#include "host/core/BuiltinResources.h"
#include "host/core/MgrUtil.h"

namespace skiff::host {

// Binds the manager to the object tagged UIRoot: it measures the root's rectangle and scale, looks
// up the layers among its children, then fits the screen. The measured size and scale are shared
// state that WideScreen and Adjust first read and then rewrite to match the offsets they push to
// the layers through AdjustOffset. Initialize must therefore run before either of them has a size
// to work on. Without a root it returns early, before the native object is created and the base
// class is initialised.
void DepthGameMgr::Initialize() {
    engine::ScreenObject* root = GetWorld().FindWithTag("UIRoot");
    SKIFF_LOG_RETURN_IF(root == nullptr, engine::Log::Error, "UIRoot is null!!");
    mUIRoot = &root->GetTransform();
    if (engine::RectTransform* rect = root->GetRectTransform()) {
        // The root's rectangle is the one the scaler laid out in the last layout pass; before the first,
        // the scaler is asked for it now so the design size is known at start-up.
        if (auto* scaler = root->GetComponent<engine::CanvasScaler>()) scaler->Handle();
        mScreenSize = rect->GetRect().Size();
    }
    mScreenScale = root->GetTransform().LocalScale();
    // Each field is cleared first, so a layer with no matching child ends up null, and
    // AdjustOffset passes over it.
    for (auto [layer, name] : Layers()) {
        *layer = nullptr;
        for (size_t c = 0; c < root->ChildCount(); ++c) {
            engine::ScreenObject* child = root->Child(c);
            if (child->Name() == name && !child->IsPendingDestroy()) {
                *layer = &child->GetTransform();
                break;
            }
        }
    }
    mNative = &GetWorld().CreateObject("Native").GetTransform();
    // Needs the size, scale and layer references set above.
    WideScreen();
    GameMgr::Initialize();
}

// The pairs point at the member fields themselves, so Initialize can assign through them. The
// names must equal the child names exactly.
std::array<std::pair<engine::Ref<engine::Transform>*, const char*>, 7> DepthGameMgr::Layers() {
    return {{{&mUIBackground, "UIBackground"},
             {&mUIModule, "UIModule"},
             {&mUIWindow, "UIWindow"},
             {&mUIPopup, "UIPopup"},
             {&mUIEffect, "UIEffect"},
             {&mUIInfo, "UIInfo"},
             {&mUIGuide, "UIGuide"}}};
}

engine::ScreenObject* DepthGameMgr::InstantiateDecoration(const std::string& templateName) {
    auto source = BuiltinResources::LoadTemplate(templateName);
    if (source == nullptr || !mUIRoot) return nullptr;
    return engine::Instantiate(GetWorld(), *source, &mUIRoot->GetScreenObject());
}

void DepthGameMgr::WideScreen() {
    // The zero test guards the division. A 720 by 1280 screen gives 0.5625 and is left alone.
    if (mScreenSize.y == 0 || !(mScreenSize.x / mScreenSize.y > 0.57f)) return;
    if (engine::ScreenObject* decoration = InstantiateDecoration("WideView")) mAdjustor = decoration;
    if (mUIRoot) {
        if (auto* scaler = mUIRoot->GetScreenObject().GetComponent<engine::CanvasScaler>())
            scaler->SetMatchWidthOrHeight(1);
    }
    // The scaler applies the new match at the next layout pass; predict its result here.
    float a = mScreenSize.y / 1280.0f;
    // For 720 by 960, a is 0.75, width 960 and extra 240, so each layer is inset 120 on both
    // sides. The recorded size becomes 720 by 1280 and the scale is multiplied by 0.75.
    float width = mScreenSize.x / a;
    float extra = width - 720.0f;
    AdjustOffset({-extra * 0.5f, 0}, {extra * 0.5f, 0});
    mScreenSize = {720.0f, mScreenSize.y / a};
    mScreenScale = mScreenScale * a;
}

void DepthGameMgr::Adjust(float pixel) {
    if (!(pixel < mScreenSize.y)) return;
    if (engine::ScreenObject* decoration = InstantiateDecoration("AdjustView")) mAdjustor = decoration;
    AdjustOffset({0, -58}, {0, 58});
    // The two 58-unit bars together: a height of 1280 becomes 1164.
    mScreenSize.y -= 116;
}

void DepthGameMgr::AdjustOffset(engine::Vector2 max, engine::Vector2 min) {
    for (auto [layer, name] : Layers()) {
        engine::Transform* transform = layer->Get();
        if (transform == nullptr) continue;
        if (auto* rect = dynamic_cast<engine::RectTransform*>(transform)) {
            rect->SetOffsetMax(max);
            rect->SetOffsetMin(min);
        }
    }
}

// The new layer is not among those Layers() lists, so AdjustOffset never moves it. A null parent
// creates it without one.
engine::Transform* DepthGameMgr::CreateLayer(engine::Transform* parent, const std::string& name, int order) {
    engine::ScreenObject& layer = GetWorld().CreateObject(
        name, parent != nullptr ? &parent->GetScreenObject() : nullptr, engine::TransformKind::Rect);
    engine::RectTransform& rect = *layer.GetRectTransform();
    rect.SetLocalPosition({0, 0, 0});
    rect.SetLocalScale(engine::Vector3::One());
    rect.SetAnchorMin({0, 0});
    rect.SetAnchorMax({1, 1});
    rect.SetOffsetMin({0, 0});
    rect.SetOffsetMax({0, 0});
    auto& canvas = layer.AddComponent<engine::Canvas>();
    canvas.SetOverrideSorting(true);
    canvas.SetSortingOrder(order);
    layer.AddComponent<engine::GraphicRaycaster>();
    return &layer.GetTransform();
}

// MgrUtil's accessor of this manager, kept beside it so that MgrUtil needs no subsystem.
DepthGameMgr* MgrUtil::GetDepthGameMgr() { return AppFacade::Instance().GetManager<DepthGameMgr>(); }

} // namespace skiff::host
