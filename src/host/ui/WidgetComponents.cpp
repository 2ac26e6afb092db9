// The widget component types and the fields object templates may set on them.
#include "host/ui/WidgetComponents.h"

#include "host/ui/TextEffects.h"
#include "host/ui/UIAdaptive.h"
#include "host/ui/UIContentSize.h"
#include "host/ui/UIDelayCall.h"
#include "host/ui/UIDropdown.h"
#include "host/ui/UIHollowMask.h"
#include "host/ui/UIInfiniteScroller.h"
#include "host/ui/UIItemRenderer.h"
#include "host/ui/UILayout.h"
#include "host/ui/UIMeshPolygon.h"
#include "host/ui/UIProgressBar.h"
#include "host/ui/UIScrollNumber.h"
#include "host/ui/UIScrollPage.h"
#include "host/ui/UIScrollRect.h"
#include "host/ui/UITextureBrush.h"

#include <cmath>

namespace skiff::host {

using engine::Field;

namespace {

// Margins kept as four integers, written by templates as [left, right, top, bottom]; fractions are
// refused rather than cut.
template <typename C>
engine::FieldInfo RectOffsetField(std::string name, RectOffset C::*member) {
    // Both closures capture the member pointer, so one helper serves `padding` on the layouts and
    // on the scratch card. C is deduced from that pointer and decides the casts below.
    engine::FieldInfo info;
    info.name = std::move(name);
    info.kind = engine::FieldKind::Vector4;
    // The cast to C is not checked at run time, so a field may only be registered for C itself or
    // a type derived from it, as `&UILayout::padding` is for the four layouts.
    info.get = [member](const engine::Component& component) -> engine::FieldValue {
        const RectOffset& offset = static_cast<const C&>(component).*member;
        return engine::Vector4{static_cast<float>(offset.left), static_cast<float>(offset.right),
                               static_cast<float>(offset.top), static_cast<float>(offset.bottom)};
    };
    // Returns false for a value it refuses and leaves the component as it was. The numbers are
    // converted into a local array first, so [4, 4, 2.5, 0] stops at the third and none of the
    // margins change.
    info.set = [member](engine::Component& component, const engine::FieldValue& value) {
        const auto* margins = std::get_if<engine::Vector4>(&value);
        if (margins == nullptr) return false;
        const float parts[4] = {margins->x, margins->y, margins->z, margins->w};
        int whole[4];
        for (int i = 0; i < 4; ++i) {
            // The comparison is negated because NaN fails it and is so refused as well. The bound
            // also turns away infinities and keeps the cast below inside the range of int, since
            // casting a float that does not fit is undefined. Negative whole numbers such as -8
            // pass.
            if (!(std::fabs(parts[i]) <= 1e9f) || std::floor(parts[i]) != parts[i]) return false;
            whole[i] = static_cast<int>(parts[i]);
        }
        // The braces fill RectOffset by position while the getter reads it by name, so the two
        // agree only as long as its order stays left, right, top, bottom.
        static_cast<C&>(component).*member = {whole[0], whole[1], whole[2], whole[3]};
        return true;
    };
    return info;
}

// The fields every layout shares; the cell template is written straight into the member, so a template
// that sets it still waits for InvalidateRender before cells are made.
std::vector<engine::FieldInfo> LayoutFields(std::vector<engine::FieldInfo> own) {
    // The list comes in by value, gets the shared fields behind the layout's own and is handed
    // back, so a new layout type gains them by wrapping its list in this call. The member pointers
    // belong to UILayout, so the type must derive from it.
    own.push_back(Field("mItemRenderer", &UILayout::mItemRenderer));
    own.push_back(Field("mDataCount", &UILayout::mDataCount));
    own.push_back(RectOffsetField("padding", &UILayout::padding));
    return own;
}

// A colour kept as four bytes, read and written by templates as a colour of floats.
template <typename C>
engine::FieldInfo Color32Field(std::string name, engine::Color32 C::*member) {
    engine::FieldInfo info;
    info.name = std::move(name);
    info.kind = engine::FieldKind::Color;
    // The colour is widened to floats on each read. A byte holds 256 levels, so a value a template
    // wrote may not read back exactly.
    info.get = [member](const engine::Component& component) -> engine::FieldValue {
        return (static_cast<const C&>(component).*member).ToColor();
    };
    info.set = [member](engine::Component& component, const engine::FieldValue& value) {
        const auto* color = std::get_if<engine::Color>(&value);
        // A value of another kind is refused before anything is written, so the old colour stays.
        if (color == nullptr) return false;
        static_cast<C&>(component).*member = engine::Color32::From(*color);
        return true;
    };
    return info;
}

} // namespace

// Each call ties a component type to the list of fields templates may set. The strings are the
// names templates use, so they must keep their spelling, `Offest` and `heigthOffset` included,
// even if a member is renamed.
void RegisterWidgetComponents(engine::ComponentRegistry& registry) {
    using P = UIProgressBar;
    registry.Register<UIProgressBar>(
        {Field("MinValue", &P::MinValue), Field("MaxValue", &P::MaxValue), Field("RawValue", &P::RawValue),
         Field("Offest", &P::Offest), Field("Type", &P::Type),
         Field("FrontGroundFillBackGround", &P::FrontGroundFillBackGround), Field("AutoSetPivot", &P::AutoSetPivot),
         Field("AutoSetAnchor", &P::AutoSetAnchor), Field("Foreground", &P::Foreground),
         Field("Background", &P::Background), Field("TextValue", &P::TextValue)});
    registry.Register<UIScrollNumber>({Field("count", &UIScrollNumber::count), Field("time", &UIScrollNumber::time),
                                       Field("ease", &UIScrollNumber::ease)});
    // The plain layouts expose a cell size along their own direction only; the tiled ones below
    // take both sizes and a limit on columns or rows.
    registry.Register<UILayoutVertical>(LayoutFields(
        {Field("spacing", &UILayoutVertical::spacing), Field("cellHeight", &UILayoutVertical::cellHeight)}));
    registry.Register<UILayoutHorizontal>(LayoutFields(
        {Field("spacing", &UILayoutHorizontal::spacing), Field("cellWidth", &UILayoutHorizontal::cellWidth)}));
    registry.Register<UILayoutVerticalTiled>(LayoutFields({Field("spacing", &UILayoutVerticalTiled::spacing),
                                                           Field("cellWidth", &UILayoutVerticalTiled::cellWidth),
                                                           Field("cellHeight", &UILayoutVerticalTiled::cellHeight),
                                                           Field("columnLimit", &UILayoutVerticalTiled::columnLimit)}));
    registry.Register<UILayoutHorizontalTiled>(LayoutFields({Field("spacing", &UILayoutHorizontalTiled::spacing),
                                                             Field("cellWidth", &UILayoutHorizontalTiled::cellWidth),
                                                             Field("cellHeight", &UILayoutHorizontalTiled::cellHeight),
                                                             Field("rowLimit", &UILayoutHorizontalTiled::rowLimit)}));
    using S = UIScrollPage;
    registry.Register<UIScrollPage>({Field("currentPage", &S::currentPage),
                                     Field("nextPageThreshold", &S::nextPageThreshold),
                                     Field("springStrength", &S::springStrength), Field("offset", &S::offset),
                                     Field("isAbsolute", &S::isAbsolute)});
    // The engine's own list is reused, so fields added to ScrollView reach this type without a
    // change here. MolvarDropdown does the same with Dropdown.
    registry.Register<UIScrollRect>(engine::ScrollView::Fields());
    using C = UIContentSize;
    registry.Register<UIContentSize>({Field("targetRect", &C::targetRect), Field("heigthOffset", &C::heigthOffset),
                                      Field("widthOffset", &C::widthOffset), Field("elideWidth", &C::elideWidth),
                                      Field("firstHight", &C::firstHight), Field("elideFirst", &C::elideFirst)});
    // An empty list still registers the type; it just gives templates no fields to set.
    registry.Register<UIItemRenderer>({});
    registry.Register<UIInfiniteScroller>({Field("speed", &UIInfiniteScroller::speed)});
    registry.Register<MolvarDropdown>(engine::Dropdown::Fields());
    registry.Register<UIDropdown>({});
    registry.Register<UIDelayCall>({Field("delayTime", &UIDelayCall::delayTime)});
    registry.Register<UIFollower>({Field("follow", &UIFollower::follow), Field("offset", &UIFollower::offset)});
    registry.Register<UISpacingText>({Field("Spacing", &UISpacingText::Spacing)});
    // These members are Color32 and go through the converting helper, unlike `OutlineColor` below,
    // which the plain Field takes.
    registry.Register<UIGradientText>({Color32Field("topColor", &UIGradientText::topColor),
                                       Color32Field("bottomColor", &UIGradientText::bottomColor)});
    registry.Register<OutlineEx>(
        {Field("OutlineColor", &OutlineEx::OutlineColor), Field("OutlineWidth", &OutlineEx::OutlineWidth)});
    registry.Register<UIAdaptive>({});
    registry.Register<UIMeshPolygon>(UIMeshPolygon::Fields());
    registry.Register<UIHollowMask>({});
    // Only the two brush distances are open to templates. The image, sprite and texture members
    // are working state and stay out of the list.
    registry.Register<UIFogImage>({Field("radius", &UIFogImage::radius), Field("alpha", &UIFogImage::alpha)});
    // TexturePadding is an alias of RectOffset, so the margin helper fits here too. The script
    // callbacks `onStart` and `onFinish` are not template fields.
    registry.Register<UIScrapeImage>({RectOffsetField("padding", &UIScrapeImage::padding),
                                      Field("radius", &UIScrapeImage::radius),
                                      Field("percent", &UIScrapeImage::percent)});
    registry.Register<UINativeAdjustor>({Field("scale", &UINativeAdjustor::scale)});
    registry.Register<UIPixelPerfectCamera>({Field("ppuScale", &UIPixelPerfectCamera::ppuScale),
                                             Field("pixelsPerUnit", &UIPixelPerfectCamera::pixelsPerUnit)});
}

} // namespace skiff::host
