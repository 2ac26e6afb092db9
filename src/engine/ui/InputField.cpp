// Editing of the input field's text: typing, deleting, caret moves, the end of an edit.
#include "engine/ui/InputField.h"

#include "engine/input/InputEvents.h"
#include "engine/loop/App.h"
#include "engine/object/ComponentRegistry.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "engine/ui/Utf8.h"

#include <algorithm>

namespace skiff::engine {

namespace {

// Holds the edited text twice, as codepoints that the caret indexes and as the UTF-8 string given
// to the label and listeners. Setting, typing and deleting all hand a new codepoint string to
// Replace, which filters and cuts it, updates both forms and reports a change. Keys and typed text
// take effect only while the field is focused; selection starts that state, and deselection,
// Return or disabling ends it.
std::string EncodeUtf8(const std::u32string& codepoints) {
    std::string out;
    for (char32_t c : codepoints) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            // U+20AC becomes the bytes E2 82 AC: the top 4 bits, then two groups of 6.
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// A one-line field keeps no line breaks or other control characters.
std::u32string Printable(std::u32string text) {
    std::erase_if(text, [](char32_t c) { return c < 0x20 || c == 0x7F; });
    return text;
}

} // namespace

void InputField::SetText(const std::string& text) { Replace(DecodeUtf8(text), true); }

void InputField::SetTextWithoutNotify(const std::string& text) { Replace(DecodeUtf8(text), false); }

void InputField::Replace(std::u32string text, bool notify) {
    text = Printable(std::move(text));
    if (mCharacterLimit > 0 && text.size() > static_cast<size_t>(mCharacterLimit)) text.resize(mCharacterLimit);
    std::string encoded = EncodeUtf8(text);
    // Stored before the comparison below: on enabling, a template's text can already equal mText
    // while the codepoints are still empty.
    mCodepoints = std::move(text);
    mCaret = std::clamp(mCaret, 0, static_cast<int>(mCodepoints.size()));
    if (encoded == mText) return;
    mText = std::move(encoded);
    UpdateLabel();
    if (notify) onValueChanged.Invoke(mText);
}

void InputField::SetCharacterLimit(int limit) {
    // Zero or less means no limit. Lowering the limit cuts the text at its end, and listeners hear
    // of it if something was cut.
    mCharacterLimit = std::max(0, limit);
    Replace(mCodepoints, true);
}

void InputField::SetCaretPosition(int position) {
    mCaret = std::clamp(position, 0, static_cast<int>(mCodepoints.size()));
}

void InputField::UpdateLabel() {
    if (Text* label = textComponent.Get()) label->SetText(mText);
    if (Graphic* hint = placeholder.Get()) hint->SetEnabled(mText.empty());
}

void InputField::OnEnable() {
    // A text from a template goes through the same rules as a typed one.
    Replace(DecodeUtf8(mText), false);
    // Replace returns early when the text is unchanged, so the label and placeholder need their
    // own update here.
    UpdateLabel();
}

void InputField::OnDisable() {
    if (mFocused) DeactivateInputField();
}

// ---- Editing ----

void InputField::ActivateInputField() {
    if (!mInteractable || mFocused) return;
    // Set before the selection changes, so a nested OnSelect returns at once instead of activating
    // again.
    mFocused = true;
    mCaret = static_cast<int>(mCodepoints.size());
    InputEvents::Of(GetApp()).SetTextInputWanted(true);
    EventSystem& events = EventSystem::Of(GetApp());
    if (events.CurrentSelected() != &GetScreenObject()) events.SetSelected(&GetScreenObject());
}

void InputField::DeactivateInputField() {
    if (!mFocused) return;
    // Cleared before the listeners run, so ending the edit again from inside one does not report
    // it twice.
    mFocused = false;
    InputEvents::Of(GetApp()).SetTextInputWanted(false);
    onEndEdit.Invoke(mText);
}

void InputField::OnSelect() { ActivateInputField(); }

void InputField::OnDeselect(ScreenObject*) { DeactivateInputField(); }

void InputField::OnKeyDown(KeyCode key) {
    if (!mFocused) return;
    std::u32string text = mCodepoints;
    switch (key) {
    case KeyCode::Return: {
        DeactivateInputField();
        EventSystem& events = EventSystem::Of(GetApp());
        // A listener of onEndEdit may have selected something else; that selection is left alone.
        if (events.CurrentSelected() == &GetScreenObject()) events.SetSelected(nullptr);
        return;
    }
    case KeyCode::Backspace:
        if (mCaret == 0) return;
        text.erase(static_cast<size_t>(mCaret - 1), 1);
        // The caret moves before Replace, so listeners already see it in its new place.
        --mCaret;
        Replace(std::move(text), true);
        return;
    case KeyCode::Delete:
        if (mCaret >= static_cast<int>(text.size())) return;
        text.erase(static_cast<size_t>(mCaret), 1);
        Replace(std::move(text), true);
        return;
    // SetCaretPosition clamps, so stepping left at 0 or right at the end changes nothing.
    case KeyCode::Left: SetCaretPosition(mCaret - 1); return;
    case KeyCode::Right: SetCaretPosition(mCaret + 1); return;
    case KeyCode::Home: SetCaretPosition(0); return;
    case KeyCode::End: SetCaretPosition(static_cast<int>(text.size())); return;
    default: return;
    }
}

void InputField::OnTextInput(const std::string& typed) {
    if (!mFocused) return;
    std::u32string insert = Printable(DecodeUtf8(typed));
    if (mCharacterLimit > 0) {
        // The typed text is cut here because Replace would drop the end of the existing text
        // instead. With limit 5 and the caret after "a" in "abcd", typing "xyz" gives "axbcd", not
        // "axyzb".
        const size_t room = mCodepoints.size() < static_cast<size_t>(mCharacterLimit)
                                ? static_cast<size_t>(mCharacterLimit) - mCodepoints.size()
                                : 0;
        if (insert.size() > room) insert.resize(room);
    }
    if (insert.empty()) return;
    std::u32string text = mCodepoints;
    text.insert(static_cast<size_t>(mCaret), insert);
    mCaret += static_cast<int>(insert.size());
    Replace(std::move(text), true);
}

// These entries point at the members themselves, so a loaded text bypasses Replace until OnEnable
// runs it through.
std::vector<FieldInfo> InputField::Fields() {
    return {
        Field("text", &InputField::mText),
        Field("characterLimit", &InputField::mCharacterLimit),
        Field("interactable", &InputField::mInteractable),
        Field("textComponent", &InputField::textComponent),
        Field("placeholder", &InputField::placeholder),
    };
}

} // namespace skiff::engine
