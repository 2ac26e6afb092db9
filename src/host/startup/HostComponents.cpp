// The host's component types and their template fields.
#include "host/startup/HostComponents.h"

#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "host/animation/AnimationComponents.h"
#include "host/net/NetGameMgr.h"
#include "host/pathfinding/PathMoveAnim.h"
#include "host/pathfinding/PosAStar.h"
#include "host/resources/AssetGameMgr.h"
#include "host/resources/RawImageLoad.h"
#include "host/resources/UIStreamImage.h"
#include "host/scripting/LuaGameMgr.h"
#include "host/scripting/LuaListener.h"
#include "host/scripting/ScriptFrameDriver.h"
#include "host/sdk/KOLTAGAMESDK.h"
#include "host/services/AudioGameMgr.h"
#include "host/services/DepthGameMgr.h"
#include "host/services/LangGameMgr.h"
#include "host/services/LangUIComponents.h"
#include "host/services/MovieScreen.h"
#include "host/services/PoolGameMgr.h"
#include "host/services/TimerGameMgr.h"
#include "host/services/UIDepth.h"
#include "host/startup/Main.h"
#include "host/startup/PreloadView.h"
#include "host/ui/DragListener.h"
#include "host/ui/EventListener.h"
#include "host/ui/PointerListener.h"
#include "host/ui/ScrollListener.h"
#include "host/ui/UIComListener.h"
#include "host/ui/UIDebug.h"
#include "host/ui/UIInterface.h"
#include "host/ui/WidgetComponents.h"

namespace skiff::host {

using engine::Field;

// Fills whatever registry it is given, each type paired with the list of members that a template
// may set by name. HostApplication's constructor passes the world's registry before Launch loads
// the first scene, so the types are known by then. BuildTable in HostClasses.cpp passes a
// temporary registry and keeps just the names and base names, so a type added here also becomes
// findable through FindHostClass. The function must therefore work on the registry alone and not
// count on a running app.
void RegisterHostComponents(engine::ComponentRegistry& registry) {
    // An empty list still makes the type known by name; it only leaves templates no member to set.
    registry.Register<Main>({});
    // PreloadView::Start looks all four up again by child path, so a reference set from a template
    // lasts only until the view starts.
    registry.Register<PreloadView>({Field("mText", &PreloadView::mText), Field("mSlider", &PreloadView::mSlider),
                                    Field("mTexture", &PreloadView::mTexture), Field("czi", &PreloadView::czi)});
    registry.Register<DepthGameMgr>({});
    registry.Register<LuaGameMgr>({});
    registry.Register<ScriptFrameDriver>({});
    registry.Register<LuaListener>(
        {Field("clickSound", &LuaListener::clickSound), Field("openClickSound", &LuaListener::openClickSound)});
    registry.Register<AssetGameMgr>({});
    registry.Register<UIDepth>({Field("m_order", &UIDepth::m_order), Field("isUI", &UIDepth::isUI)});
    registry.Register<UISortingOrder>({Field("orderInParent", &UISortingOrder::orderInParent)});
    registry.Register<UIDebug>({});
    registry.Register<UIComponent>({Field("pDescription", &UIComponent::pDescription)});
    // Each pChilds entry is a UIChild described by its two elements. The last argument names the
    // base type: BaseView::FindChild follows it through the registry, so a search for
    // "UIComponent" also accepts a UIInterface. That walk ends at a base name the registry does
    // not hold, so UIComponent has to be registered too.
    registry.Register<UIInterface>({engine::ListField("pChilds", &UIInterface::pChilds,
                                                      {engine::Element("pComponent", &UIChild::pComponent),
                                                       engine::Element("pDescription", &UIChild::pDescription)})},
                                   "UIComponent");
    registry.Register<PointerListener>({Field("interval", &PointerListener::interval),
                                        Field("executenow", &PointerListener::executenow),
                                        Field("maxTimes", &PointerListener::maxTimes)});
    registry.Register<DragListener>({Field("interval", &DragListener::interval)});
    registry.Register<ScrollListener>({Field("interval", &ScrollListener::interval)});
    registry.Register<UIComListener>({});
    registry.Register<EventListener>({});
    registry.Register<KOLTAGAMESDK>({});
    // m_Source goes through a getter and setter pair instead of a member pointer, and its kind is
    // stated as String.
    registry.Register<RawImageLoad>({Field("m_IsDirty", &RawImageLoad::m_IsDirty),
                                     engine::Property("m_Source", engine::FieldKind::String, &RawImageLoad::SavedSource,
                                                      &RawImageLoad::SetSavedSource)});
    registry.Register<UIStreamImage>({Field("path", &UIStreamImage::path)});
    registry.Register<TimerGameMgr>({});
    registry.Register<NetGameMgr>({});
    registry.Register<PoolGameMgr>({});
    registry.Register<PosAStar>({});
    // Each path point is a Vector3 stored as three named elements, so the point (1, 2, 0) is x 1,
    // y 2 and z 0.
    registry.Register<PathMoveAnim>(
        {engine::ListField("pathpoints", &PathMoveAnim::pathpoints,
                           {engine::Element("x", &engine::Vector3::x), engine::Element("y", &engine::Vector3::y),
                            engine::Element("z", &engine::Vector3::z)}),
         Field("movespeed", &PathMoveAnim::movespeed), Field("index", &PathMoveAnim::index),
         Field("forward", &PathMoveAnim::forward)});
    registry.Register<LangGameMgr>({});
    registry.Register<AudioGameMgr>(
        {Field("CLICK_SOUND", &AudioGameMgr::CLICK_SOUND), Field("volume", &AudioGameMgr::volume)});
    // The three language components supply their own field lists, so a change to their template
    // fields belongs in those classes.
    registry.Register<LangUIText>(LangUIText::Fields());
    registry.Register<LangUIImage>(LangUIImage::Fields());
    registry.Register<LangUITexture>(LangUITexture::Fields());
    registry.Register<MovieScreen>({});
    // Both calls add to the same registry, so the world and the class table get these types as
    // well.
    RegisterWidgetComponents(registry);
    RegisterAnimationComponents(registry);
}

} // namespace skiff::host
