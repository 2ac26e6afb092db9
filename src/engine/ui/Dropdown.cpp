// The dropdown's options, value, caption and list.
#include "engine/ui/Dropdown.h"

#include "engine/object/ComponentRegistry.h"
#include "engine/object/RectTransform.h"
#include "engine/object/World.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/Text.h"

#include <algorithm>

namespace skiff::engine {

namespace {

// An object counts as within itself, and a null object is within nothing.
bool IsWithin(const ScreenObject* object, const ScreenObject* ancestor) {
    for (const ScreenObject* node = object; node != nullptr; node = node->Parent())
        if (node == ancestor) return true;
    return false;
}

} // namespace

void Dropdown::Awake() {
    // Options already set from code win over the template's text.
    if (mOptions.empty() && !mOptionLines.empty()) {
        size_t start = 0;
        // The `<=` lets a trailing newline yield a last empty option: "A\nB\n" gives "A", "B" and
        // "".
        while (start <= mOptionLines.size()) {
            size_t end = mOptionLines.find('\n', start);
            if (end == std::string::npos) end = mOptionLines.size();
            mOptions.push_back(mOptionLines.substr(start, end - start));
            start = end + 1;
        }
    }
    // The loaded value may lie outside the options. It is corrected directly, so onValueChanged
    // stays silent during setup.
    mValue = Clamp(mValue);
    if (RectTransform* list = listTemplate.Get()) list->GetScreenObject().SetActive(false);
    RefreshShownValue();
}

int Dropdown::Clamp(int value) const {
    // With no options the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (mOptions.empty()) return 0;
    return std::clamp(value, 0, static_cast<int>(mOptions.size()) - 1);
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    mOptions = std::move(options);
    // Shrinking the list can move the value and notify: value 4 with three new options becomes 2.
    Set(mValue, true);
    // Set returns early when the index stays the same, yet the text at that index may be new.
    RefreshShownValue();
}

void Dropdown::AddOptions(const std::vector<std::string>& options) {
    mOptions.insert(mOptions.end(), options.begin(), options.end());
    // Appending leaves existing indices alone, but the first options added to an empty dropdown
    // give the caption something to show.
    RefreshShownValue();
}

void Dropdown::ClearOptions() {
    mOptions.clear();
    // Reset directly rather than through Set, so listeners are not called.
    mValue = 0;
    RefreshShownValue();
}

void Dropdown::SetValue(int value) { Set(value, true); }

void Dropdown::SetValueWithoutNotify(int value) { Set(value, false); }

void Dropdown::Set(int value, bool notify) {
    const int clamped = Clamp(value);
    // Compared after clamping: asking for 9 while the last of three options is chosen changes
    // nothing and calls no one.
    if (clamped == mValue) return;
    mValue = clamped;
    RefreshShownValue();
    if (notify) onValueChanged.Invoke(mValue);
}

void Dropdown::RefreshShownValue() {
    // The index relies on mValue having been clamped to the current options.
    if (Text* caption = captionText.Get())
        caption->SetText(mOptions.empty() ? std::string() : mOptions[static_cast<size_t>(mValue)]);
}

// ---- The list ----

std::vector<ScreenObject*> Dropdown::Items() const {
    std::vector<ScreenObject*> items;
    // Items destroyed by other code are skipped, so a position in the result can then differ from
    // the option index.
    for (const Ref<ScreenObject>& item : mItems)
        if (ScreenObject* alive = item.Get()) items.push_back(alive);
    return items;
}

void Dropdown::Show() {
    RectTransform* list = listTemplate.Get();
    if (mExpanded || list == nullptr || !mInteractable || !IsActiveAndEnabled()) return;
    // Set before any item is made, because Hide does nothing unless the list is expanded and the
    // ItemCreated hook may call it.
    mExpanded = true;
    ScreenObject& listObject = list->GetScreenObject();
    listObject.SetActive(true);
    World& world = GetWorld();
    for (size_t i = 0; i < mOptions.size(); ++i) {
        ScreenObject& item =
            world.CreateObject("Item " + std::to_string(i) + ": " + mOptions[i], &listObject, TransformKind::Rect);
        RectTransform* rect = item.GetRectTransform();
        // Stretched across the list, stacked down from its top edge.
        rect->SetAnchorMin({0, 1});
        rect->SetAnchorMax({1, 1});
        rect->SetPivot({0.5f, 1});
        rect->SetSizeDelta({0, mItemHeight});
        // With a height of 40, item 2 hangs 80 units below the list's top edge.
        rect->SetAnchoredPosition({0, -mItemHeight * static_cast<float>(i)});
        Image& background = item.AddComponent<Image>();
        background.SetColor(i == static_cast<size_t>(mValue) ? Color{0.85f, 0.85f, 0.85f, 1} : Color{1, 1, 1, 1});
        ScreenObject& label = world.CreateObject("Item Label", &item, TransformKind::Rect);
        label.GetRectTransform()->SetAnchorMin({0, 0});
        label.GetRectTransform()->SetAnchorMax({1, 1});
        label.GetRectTransform()->SetSizeDelta({0, 0});
        Text& text = label.AddComponent<Text>();
        text.SetText(mOptions[i]);
        // Presses pass the label by and hit the item's background.
        text.SetRaycastTarget(false);
        if (Text* caption = captionText.Get()) {
            text.SetFont(caption->GetFont());
            text.SetFontSize(caption->FontSize());
            text.SetColor(caption->GetColor());
        }
        DropdownItem& chooser = item.AddComponent<DropdownItem>();
        chooser.dropdown = Ref<Dropdown>(this);
        chooser.index = static_cast<int>(i);
        // Recorded before the hook runs, so a Hide from inside the hook destroys this item too.
        mItems.emplace_back(&item);
        ItemCreated(item);
        if (!mExpanded) return; // the hook closed the list
    }
    // Presses outside the list close it: the dropdown holds the selection while it is open.
    EventSystem::Of(GetApp()).SetSelected(&GetScreenObject());
}

void Dropdown::Hide() {
    if (!mExpanded) return;
    // Cleared first, so a Hide called from the ListClosed hook returns at once instead of
    // recursing.
    mExpanded = false;
    ListClosed();
    for (const Ref<ScreenObject>& item : mItems)
        if (ScreenObject* alive = item.Get()) GetWorld().Destroy(*alive);
    mItems.clear();
    if (RectTransform* list = listTemplate.Get()) list->GetScreenObject().SetActive(false);
}

void Dropdown::Choose(int index) {
    // Closed before the value changes, so onValueChanged listeners find the list already shut.
    Hide();
    SetValue(index);
}

void Dropdown::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    if (mExpanded) {
        Hide();
    } else {
        Show();
    }
}

void Dropdown::OnDeselect(ScreenObject* next) {
    // When code clears the selection, `next` is null, which is within nothing, so the list closes.
    RectTransform* list = listTemplate.Get();
    // A press on one of the list's items moves the selection away, but the item's click must still come.
    if (list != nullptr && IsWithin(next, &list->GetScreenObject())) return;
    Hide();
}

void DropdownItem::OnPointerClick(PointerEventData& eventData) {
    if (eventData.button != PointerButton::Left) return;
    // Choose closes the list and passes this item's own object to Destroy, so nothing after the
    // call may touch the item.
    if (Dropdown* owner = dropdown.Get()) owner->Choose(index);
}

// "options" fills the raw text rather than mOptions; Awake splits it and clamps "value" once both
// are loaded.
std::vector<FieldInfo> Dropdown::Fields() {
    return {
        Field("value", &Dropdown::mValue),
        Field("options", &Dropdown::mOptionLines),
        Field("interactable", &Dropdown::mInteractable),
        Field("itemHeight", &Dropdown::mItemHeight),
        Field("captionText", &Dropdown::captionText),
        Field("template", &Dropdown::listTemplate),
    };
}

} // namespace skiff::engine
