#pragma once
// Dropdown: a choice among text options. The caption shows the chosen option; a click opens the list (the
// template object, shown with one item per option stacked from its top) and a click on an item chooses it
// and closes the list, as does a press anywhere outside the list. Choosing calls onValueChanged with the
// option's index.

#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiEvent.h"

#include <string>
#include <vector>

namespace skiff::engine {

class RectTransform;
class Text;
struct FieldInfo;

class Dropdown : public Component, public IPointerClickHandler, public ISelectHandler {
    SKIFF_COMPONENT(Dropdown)
public:
    static constexpr float DEFAULT_ITEM_HEIGHT = 40;

    Dropdown() = default;

    const std::vector<std::string>& Options() const { return mOptions; }
    // Replaces the options; the value is kept inside the new list.
    void SetOptions(std::vector<std::string> options);
    void AddOptions(const std::vector<std::string>& options);
    void ClearOptions();

    // The chosen option's index (0 when there are no options).
    int Value() const { return mValue; }
    // Clamps into the options, updates the caption and, when it changed, calls onValueChanged.
    void SetValue(int value);
    void SetValueWithoutNotify(int value);
    // Shows the chosen option's text in the caption.
    void RefreshShownValue();

    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool value) { mInteractable = value; }
    float ItemHeight() const { return mItemHeight; }

    // Opens and closes the list.
    void Show();
    void Hide();
    bool IsExpanded() const { return mExpanded; }
    // The list's item objects while it is open, in option order.
    std::vector<ScreenObject*> Items() const;

    void OnPointerClick(PointerEventData& eventData) override;
    void OnDeselect(ScreenObject* next) override;

    UiEvent<int> onValueChanged;
    Ref<Text> captionText;
    // The list, kept inactive while closed.
    Ref<RectTransform> listTemplate;

    static std::vector<FieldInfo> Fields();

private:
    friend class DropdownItem;
    friend void RegisterUiComponents(class ComponentRegistry& registry);

    void Set(int value, bool notify);
    int Clamp(int value) const;
    void Choose(int index);

    std::vector<std::string> mOptions;
    // The options as a template gives them: one per line.
    std::string mOptionLines;
    int mValue = 0;
    bool mInteractable = true;
    float mItemHeight = DEFAULT_ITEM_HEIGHT;
    bool mExpanded = false;
    std::vector<Ref<ScreenObject>> mItems;

protected:
    void Awake() override;
    void OnDisable() override { Hide(); }
    // Hooks for dropdowns that decorate their list: after each item of the opening list is made (in
    // option order), and as the list closes, before its items go.
    virtual void ItemCreated(ScreenObject& /*item*/) {}
    virtual void ListClosed() {}
};

// One item of an open dropdown list: a click on it chooses its option.
class DropdownItem : public Component, public IPointerClickHandler {
    SKIFF_COMPONENT(DropdownItem)
public:
    DropdownItem() = default;
    void OnPointerClick(PointerEventData& eventData) override;

    Ref<Dropdown> dropdown;
    int index = 0;
};

} // namespace skiff::engine
