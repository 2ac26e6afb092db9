#pragma once
// InputField: a one-line text field. A press on it selects it and starts editing (the window opens its
// text input); typed text goes in at the caret, Backspace and Delete remove a character, Left, Right,
// Home and End move the caret, and Return or a press elsewhere ends the edit. Each change calls
// onValueChanged with the whole text, the end of an edit onEndEdit. The text is shown by its text
// component; the placeholder graphic shows while the text is empty.

#include "engine/object/Component.h"
#include "engine/object/Object.h"
#include "engine/ui/EventHandlers.h"
#include "engine/ui/UiEvent.h"

#include <string>
#include <vector>

namespace skiff::engine {

class Graphic;
class Text;
struct FieldInfo;

class InputField : public Component, public ISelectHandler {
    SKIFF_COMPONENT(InputField)
public:
    InputField() = default;

    const std::string& GetText() const { return mText; }
    // Replaces the text (cut to the character limit, line breaks dropped), keeps the caret inside it and
    // calls onValueChanged when it changed.
    void SetText(const std::string& text);
    void SetTextWithoutNotify(const std::string& text);
    // Greatest number of characters (code points); 0 means no limit.
    int CharacterLimit() const { return mCharacterLimit; }
    void SetCharacterLimit(int limit);
    bool Interactable() const { return mInteractable; }
    void SetInteractable(bool value) { mInteractable = value; }

    // Being edited.
    bool IsFocused() const { return mFocused; }
    // The caret, in characters from the start (0 to the text's length).
    int CaretPosition() const { return mCaret; }
    void SetCaretPosition(int position);

    // Starts editing (as a press on the field does) and ends it, calling onEndEdit.
    void ActivateInputField();
    void DeactivateInputField();

    void OnSelect() override;
    void OnDeselect(ScreenObject* next) override;
    void OnKeyDown(KeyCode key) override;
    void OnTextInput(const std::string& text) override;

    UiEvent<const std::string&> onValueChanged;
    UiEvent<const std::string&> onEndEdit;
    Ref<Text> textComponent;
    Ref<Graphic> placeholder;

    static std::vector<FieldInfo> Fields();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void Replace(std::u32string text, bool notify);
    void UpdateLabel();

    std::string mText;
    std::u32string mCodepoints;
    int mCharacterLimit = 0;
    bool mInteractable = true;
    bool mFocused = false;
    int mCaret = 0;
};

} // namespace skiff::engine
