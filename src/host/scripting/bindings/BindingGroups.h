#pragma once
// The binding groups RegisterHostBindings runs, in order, and the small helpers they share.

#include "engine/lua/Binder.h"

#include <stdexcept>
#include <string>

namespace skiff::engine {
class App;
class World;
} // namespace skiff::engine

namespace skiff::host::bindings {

// Engine types: objects, components, transforms, assets (EngineObjectBindings.cpp).
void BindEngineObjects(engine::lua::Binder& binder);
// UI controls (EngineUiBindings.cpp).
void BindEngineUi(engine::lua::Binder& binder);
// PointerEventData, Camera, Toggle, InputField, Dropdown, ScrollView, SkiffInput (EngineControlBindings.cpp).
void BindEngineControls(engine::lua::Binder& binder);
// Time, stored settings, tweens and eases (EngineServiceBindings.cpp).
void BindEngineServices(engine::lua::Binder& binder);
// AppFacade, GameMgr, MgrUtil, GameConst, GameConfig, MainGameMgr (CoreBindings.cpp).
void BindCore(engine::lua::Binder& binder);
// AssetGameMgr (ResourceBindings.cpp).
void BindResources(engine::lua::Binder& binder);
// LuaGameMgr, LuaListener, Util (ScriptHostBindings.cpp).
void BindScriptHost(engine::lua::Binder& binder);
// PointerListener, DragListener, ScrollListener, UIComListener (InputListenerBindings.cpp).
void BindInputListeners(engine::lua::Binder& binder);
// DepthGameMgr, UIDepth, UIDebug, UIComponent, UIInterface (UiLayerBindings.cpp).
void BindUiLayers(engine::lua::Binder& binder);
// KOLTAGAMESDK, AnalyticsGameSdk, RawImageLoad, UIStreamImage (PlatformBridgeBindings.cpp).
void BindPlatformBridge(engine::lua::Binder& binder);
// NetGameMgr, ByteBuffer, TimerGameMgr, MgrUtil.GetNetGameMgr (NetBindings.cpp).
void BindNet(engine::lua::Binder& binder);
// The grid package's grid and positions, PosAStar, AStarPath, AStarPoint (PathfindingBindings.cpp).
void BindPathfinding(engine::lua::Binder& binder);
// SkiffScreen: capture and read the drawn frame (RenderBindings.cpp).
void BindRendering(engine::lua::Binder& binder);
// AudioSource, VideoPlayer, AudioGameMgr, LangGameMgr and the language components (MediaBindings.cpp).
void BindMedia(engine::lua::Binder& binder);
// UIProgressBar, UIScrollNumber, the layouts, the pager and the list helpers (WidgetBindings.cpp).
void BindWidgets(engine::lua::Binder& binder);
// The frame, skeletal, role and particle animation components (AnimationBindings.cpp).
void BindAnimation(engine::lua::Binder& binder);

// The running application; throws when scripts run without one (a bare state in a tool).
engine::App& CurrentApp();
engine::World& CurrentWorld();

} // namespace skiff::host::bindings
