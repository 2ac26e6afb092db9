// The UI tree dump: names, design-unit rectangles, texts and the values of the controls.
#include "engine/ui/UiTreeDump.h"

#include "engine/object/RectTransform.h"
#include "engine/object/ScreenObject.h"
#include "engine/object/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace skiff::engine {

namespace {

// Writes the UI as indented text, one line per object. DumpUiTree picks the root objects with a
// canvas somewhere in their tree, and DumpObject recurses through each of them, appending to one
// shared string. Number and Quoted keep values short and texts on a single line, while DesignRect
// turns world corners into the root canvas's units.
std::string Number(float value) {
    if (!std::isfinite(value)) return value != value ? "nan" : (value > 0 ? "inf" : "-inf");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", static_cast<double>(value));
    // Two decimals are always printed, so the trimming stops at the decimal point at the latest:
    // 12.50 becomes 12.5, and 100.00 becomes 100. with the point removed next.
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // A small negative such as -0.001 prints as -0.00 and is trimmed to -0, which is written as
    // plain 0.
    return text == "-0" ? "0" : text;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '"': out += "\\\""; break;
        // Escaping the backslash itself keeps a typed backslash followed by n distinct from a real
        // line feed.
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out + "\"";
}

bool HoldsCanvas(ScreenObject& tree) {
    bool found = false;
    tree.VisitTree([&](ScreenObject& object) {
        if (object.GetComponent<Canvas>() != nullptr) found = true;
    });
    return found;
}

// The rectangle's bounds in the root canvas's design units, or in world units outside a canvas.
Rect DesignRect(const RectTransform& rect) {
    auto corners = rect.GetWorldCorners();
    Canvas* canvas = Canvas::FindEnclosing(rect.GetScreenObject());
    const RectTransform* root =
        canvas != nullptr ? canvas->RootCanvas()->GetScreenObject().GetRectTransform() : nullptr;
    Vector2 origin;
    if (root != nullptr) {
        for (auto& corner : corners) corner = root->InverseTransformPoint(corner);
        // Measuring from the root's minimum corner puts 0, 0 there whatever its pivot. With a root
        // rectangle starting at -960, -540, a corner at -860, -440 comes out as 100, 100.
        origin = root->GetRect().Min();
    }
    Vector2 low{corners[0].x, corners[0].y};
    Vector2 high = low;
    // Taking the extremes of all the corners gives the enclosing upright box, also for a rotated
    // or mirrored rectangle.
    for (const auto& corner : corners) {
        low = {std::min(low.x, corner.x), std::min(low.y, corner.y)};
        high = {std::max(high.x, corner.x), std::max(high.y, corner.y)};
    }
    return {low.x - origin.x, low.y - origin.y, high.x - low.x, high.y - low.y};
}

// A slider one level down may read "  Volume [10, 20, 200, 30] Slider(0.5 in 0..1)": two spaces
// per level, the name, x, y, width and height, then the components found.
void DumpObject(const ScreenObject& object, int depth, std::string& out) {
    out.append(static_cast<size_t>(depth) * 2, ' ');
    out += object.Name();
    if (!object.ActiveSelf()) out += " (inactive)";
    if (const RectTransform* rect = object.GetRectTransform()) {
        const Rect r = DesignRect(*rect);
        out += " [" + Number(r.x) + ", " + Number(r.y) + ", " + Number(r.width) + ", " + Number(r.height) + "]";
    }
    if (const Canvas* canvas = object.GetComponent<Canvas>()) {
        out += " Canvas(order " + std::to_string(canvas->SortingOrder());
        if (canvas->OverrideSorting()) out += ", override";
        if (canvas->IsRootCanvas()) out += ", scale " + Number(canvas->ScaleFactor());
        out += ")";
    }
    if (const CanvasScaler* scaler = object.GetComponent<CanvasScaler>()) {
        const Vector2 reference = scaler->ReferenceResolution();
        out += " CanvasScaler(" + Number(reference.x) + "x" + Number(reference.y) + ", match " +
               Number(scaler->MatchWidthOrHeight()) + ")";
    }
    if (const Text* text = object.GetComponent<Text>()) out += " Text(" + Quoted(text->GetText()) + ")";
    if (const Slider* slider = object.GetComponent<Slider>()) {
        out += " Slider(" + Number(slider->Value()) + " in " + Number(slider->MinValue()) + ".." +
               Number(slider->MaxValue()) + ")";
    }
    if (const Toggle* toggle = object.GetComponent<Toggle>()) out += toggle->IsOn() ? " Toggle(on)" : " Toggle(off)";
    if (const InputField* field = object.GetComponent<InputField>())
        out += " InputField(" + Quoted(field->GetText()) + (field->IsFocused() ? ", editing)" : ")");
    if (const Dropdown* dropdown = object.GetComponent<Dropdown>()) {
        out += " Dropdown(" + std::to_string(dropdown->Value());
        if (!dropdown->Options().empty())
            out += ": " + Quoted(dropdown->Options()[static_cast<size_t>(dropdown->Value())]);
        out += dropdown->IsExpanded() ? ", open)" : ")";
    }
    out += "\n";
    // Inactive children are kept and marked, but one waiting to be destroyed is left out with
    // everything below it.
    for (const auto& child : object.Children())
        if (!child->IsPendingDestroy()) DumpObject(*child, depth + 1, out);
}

} // namespace

std::string DumpUiTree(World& world) {
    std::string out;
    // A root that qualifies is dumped from the top, including branches that hold no canvas.
    for (ScreenObject* root : world.Roots())
        if (HoldsCanvas(*root)) DumpObject(*root, 0, out);
    return out;
}

} // namespace skiff::engine
