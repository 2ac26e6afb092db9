// Script names of the UI controls: Graphic, Text, Image, RawImage, Slider and Canvas. Enumerations are
// plain numbers, in the order their engine types declare them.
#include "engine/assets/Font.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/io/Log.h"
#include "engine/lua/ScriptFunction.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "host/scripting/bindings/BindingGroups.h"

#include <memory>

namespace skiff::host::bindings {

namespace {

using engine::Graphic;
using engine::Image;
using engine::RawImage;
using engine::Slider;
using engine::Text;

// A setter of an enumeration from a script number, refusing numbers outside 0..last (the engine's
// switches have no case for them).
template <typename E, typename C>
auto EnumSetter(void (C::*setter)(E), E last, const char* what) {
    // The returned lambda holds the member pointer, the bound and the plain pointer what, whose
    // characters are not copied. That text must therefore outlive the binding; the callers here
    // pass string literals, which last for the whole program.
    return [setter, last, what](C& self, double value) {
        // The range test is written as a negated pair so that NaN, which fails both comparisons,
        // is refused too. It must stay before the whole-number test: || stops at the first true
        // side, so the cast to int runs just for values already known to fit, and casting a double
        // outside the range of int is undefined. With last at 3, 4 fails the range test, 2.5
        // passes it but is cast to 2 and refused as unequal, and 2 goes on to the setter.
        if (!(value >= 0 && value <= static_cast<double>(last)) ||
            value != static_cast<double>(static_cast<int>(value)))
            throw std::invalid_argument(std::string(what) + ": " + std::to_string(value) + " is out of range 0.." +
                                        std::to_string(static_cast<int>(last)));
        (self.*setter)(static_cast<E>(static_cast<int>(value)));
    };
}

// The shared owner of an asset a script hands over; empty for nil or a destroyed asset.
template <typename T>
std::shared_ptr<T> Shared(T* asset) {
    // The null test has to come first, since IsAlive is called through the pointer. The property
    // setters below hand the empty result on to the control, so assigning nil and assigning a
    // destroyed asset end in the same call.
    if (asset == nullptr || !asset->IsAlive()) return nullptr;
    // The cast back to T is unchecked, which holds because the owner comes from an object already
    // typed as T. The result shares ownership with the existing owners instead of starting a
    // second count, which would delete the asset twice.
    return std::static_pointer_cast<T>(asset->Share());
}

// Graphic is registered first because Text, Image and RawImage name it as their base. They take
// color, raycastTarget and SetAllDirty from it and add just what is their own.
void BindGraphics(engine::lua::Binder& binder) {
    binder.Class<Graphic>("Graphic")
        .Base<engine::Component>()
        .Property("color", &Graphic::GetColor, &Graphic::SetColor)
        .Property("raycastTarget", &Graphic::RaycastTarget, &Graphic::SetRaycastTarget)
        .Method("SetAllDirty", &Graphic::SetAllDirty);

    // Enumerated properties are read through the plain getter and written through EnumSetter, so
    // the check applies to writes alone. The bound given there must be the highest enumerator: a
    // value added to the engine's type after LowerRight stays refused until this line names the
    // new last one. The font arrives as a raw pointer and goes through Shared, as SetFont is given
    // an owner.
    binder.Class<Text>("Text")
        .Base<Graphic>()
        .Property(
            "text", [](const Text& self) { return self.GetText(); },
            [](Text& self, const std::string& text) { self.SetText(text); })
        .Property("fontSize", &Text::FontSize, &Text::SetFontSize)
        .Property("alignment", &Text::Alignment,
                  EnumSetter(&Text::SetAlignment, engine::TextAnchor::LowerRight, "Text.alignment"))
        .Property("lineSpacing", &Text::LineSpacing, &Text::SetLineSpacing)
        .Property(
            "horizontalOverflow", &Text::HorizontalOverflow,
            EnumSetter(&Text::SetHorizontalOverflow, engine::HorizontalWrapMode::Overflow, "Text.horizontalOverflow"))
        .Property("verticalOverflow", &Text::VerticalOverflow,
                  EnumSetter(&Text::SetVerticalOverflow, engine::VerticalWrapMode::Overflow, "Text.verticalOverflow"))
        .Property(
            "font", [](const Text& self) { return self.GetFont(); },
            [](Text& self, engine::Font* font) { self.SetFont(Shared(font)); })
        .ReadOnly("preferredWidth", [](Text& self) { return self.PreferredWidth(); })
        .ReadOnly("preferredHeight", [](Text& self) { return self.PreferredHeight(); });

    // SetSprite gets an owner made by Shared, so the script's raw pointer is not what the image
    // receives. The bounds for type and fillMethod, Filled and Radial360, have to follow any
    // enumerator appended to those types.
    binder.Class<Image>("Image")
        .Base<Graphic>()
        .Property("sprite", &Image::GetSprite,
                  [](Image& self, engine::Sprite* sprite) { self.SetSprite(Shared(sprite)); })
        .Property("type", &Image::GetType, EnumSetter(&Image::SetType, Image::Type::Filled, "Image.type"))
        .Property("preserveAspect", &Image::PreserveAspect, &Image::SetPreserveAspect)
        .Property("fillCenter", &Image::FillCenter, &Image::SetFillCenter)
        .Property("fillMethod", &Image::GetFillMethod,
                  EnumSetter(&Image::SetFillMethod, Image::FillMethod::Radial360, "Image.fillMethod"))
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount)
        .Property("fillOrigin", &Image::FillOrigin, &Image::SetFillOrigin)
        .Method("SetNativeSize", &Image::SetNativeSize);

    // The texture is typed as engine::Texture, while Image takes an engine::Sprite; the two
    // controls are siblings under Graphic, so neither accepts the other's property by inheritance.
    binder
        .Class<RawImage>("RawImage") // sic: the name scripts use
        .Base<Graphic>()
        .Property("texture", &RawImage::GetTexture,
                  [](RawImage& self, engine::Texture* texture) { self.SetTexture(Shared(texture)); })
        .Method("SetNativeSize", &RawImage::SetNativeSize);
}

// Slider and Canvas are based on Component directly, so scripts do not find Graphic's members,
// such as color, on them.
void BindControls(engine::lua::Binder& binder) {
    binder
        .Class<Slider>("Slider") // sic: the name scripts use
        .Base<engine::Component>()
        .Property("value", &Slider::Value, &Slider::SetValue)
        .Property("minValue", &Slider::MinValue, &Slider::SetMinValue)
        .Property("maxValue", &Slider::MaxValue, &Slider::SetMaxValue)
        .Property("wholeNumbers", &Slider::WholeNumbers, &Slider::SetWholeNumbers)
        .Property("normalizedValue", &Slider::NormalizedValue, &Slider::SetNormalizedValue)
        .Property("direction", &Slider::GetDirection,
                  EnumSetter(&Slider::SetDirection, Slider::Direction::TopToBottom, "Slider.direction"))
        .Property("interactable", &Slider::Interactable, &Slider::SetInteractable)
        .Method("SetValueWithoutNotify", &Slider::SetValueWithoutNotify)
        // listener(value) after every notified change; returns a token for RemoveValueChangedListener. A
        // script error in the listener is logged, as the change may come from input with no script above.
        .Method("AddValueChangedListener",
                [](Slider& self, engine::lua::ScriptFunction listener) {
                    // The closure keeps its own ScriptFunction, because it is called long after
                    // this binding call has returned and its parameter is gone. The token that
                    // AddListener gives goes straight back to the script, which has to keep it: it
                    // is what RemoveValueChangedListener takes to find the listener again.
                    return self.onValueChanged.AddListener([listener](float value) {
                        engine::lua::CallStatus status = listener.Call(value);
                        // The failure ends here and is not passed on to the slider, so whoever
                        // changed the value does not see it.
                        if (status.Failed()) engine::Log::Error("Slider value listener: " + status.ErrorText());
                    });
                })
        .Method("RemoveValueChangedListener",
                [](Slider& self, int token) { self.onValueChanged.RemoveListener(token); });

    // The two root properties have no setter, so a script can ask for the root canvas but not
    // assign it. renderMode accepts whole numbers from 0 up to the value of WorldSpace and throws
    // for others.
    binder.Class<engine::Canvas>("Canvas")
        .Base<engine::Component>()
        .Property("renderMode", &engine::Canvas::GetRenderMode,
                  EnumSetter(&engine::Canvas::SetRenderMode, engine::RenderMode::WorldSpace, "Canvas.renderMode"))
        .Property("sortingOrder", &engine::Canvas::OwnSortingOrder, &engine::Canvas::SetSortingOrder)
        .Property("overrideSorting", &engine::Canvas::OverrideSorting, &engine::Canvas::SetOverrideSorting)
        .Property("scaleFactor", &engine::Canvas::ScaleFactor, &engine::Canvas::SetScaleFactor)
        .ReadOnly("isRootCanvas", &engine::Canvas::IsRootCanvas)
        .ReadOnly("rootCanvas", &engine::Canvas::RootCanvas);
}

} // namespace

// The sole function here visible to other sources. Component must already be registered, as
// Graphic, Slider and Canvas name it as their base. No control is based on a graphic, so the two
// calls do not depend on each other's order.
void BindEngineUi(engine::lua::Binder& binder) {
    BindGraphics(binder);
    BindControls(binder);
}

} // namespace skiff::host::bindings
