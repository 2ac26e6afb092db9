// The decorated dropdown's item hook, and the code-built option list with its selection calls.
#include "host/ui/UIDropdown.h"

#include "host/ui/ListenerSupport.h"

namespace skiff::host {

// ---- MolvarDropdown ----

void MolvarDropdown::ItemCreated(engine::ScreenObject& item) {
    // `count` is the index of the item being created, starting again at 0 when the list closes. An
    // index outside the options gives a null option, which BrocastItem ignores.
    const auto& options = Options();
    const std::string* option =
        count >= 0 && static_cast<size_t>(count) < options.size() ? &options[static_cast<size_t>(count)] : nullptr;
    BrocastItem(option, item);
    // Advances even when nothing was reported, so later items still match their options.
    count += 1;
}

void MolvarDropdown::BrocastItem(const std::string* option, engine::ScreenObject& item) {
    if (option == nullptr || !brocast) return;
    engine::lua::ScriptFunction call = brocast;
    ReportScriptCall(call.Call(*option, &item), *this, "brocast");
}

void MolvarDropdown::OnDestroy() { brocast = {}; }

// ---- UIDropdown ----

void UIDropdown::Awake() {
    mOptions.clear();
    // Without a MolvarDropdown the Ref stays empty: options can still be collected, but Refresh,
    // AddEvent and ShowDropItem do nothing.
    mDropdown = engine::Ref<MolvarDropdown>(GetScreenObject().GetComponent<MolvarDropdown>());
}

void UIDropdown::OnDestroy() { func = {}; }

// Only the prepared list changes; the dropdown shows the option after the next Refresh.
void UIDropdown::AddOption(const std::string& text, std::shared_ptr<engine::Sprite> sprite) {
    mOptions.push_back({text, std::move(sprite)});
}

void UIDropdown::RemoveOption(const std::string& text) {
    for (auto it = mOptions.begin(); it != mOptions.end(); ++it)
        if (it->text == text) {
            // Only the first option with this text goes. The erase invalidates the iterator, so
            // the loop must end here.
            mOptions.erase(it);
            return;
        }
}

void UIDropdown::Clear() {
    mOptions.clear();
    if (MolvarDropdown* dropdown = mDropdown.Get()) dropdown->ClearOptions();
}

// Replaces the dropdown's options instead of appending, so repeated calls leave no duplicates.
// Only the texts are handed over; sprites stay in mOptions.
void UIDropdown::Refresh() {
    MolvarDropdown* dropdown = mDropdown.Get();
    if (dropdown == nullptr) return;
    std::vector<std::string> texts;
    texts.reserve(mOptions.size());
    for (const DropdownOption& option : mOptions) texts.push_back(option.text);
    dropdown->ClearOptions();
    dropdown->AddOptions(texts);
}

void UIDropdown::Call(const engine::lua::ScriptFunction& function, int index) {
    if (!function) return;
    engine::lua::ScriptFunction call = function;
    ReportScriptCall(call.Call(index), *this, "func");
}

void UIDropdown::AddEvent(engine::lua::ScriptFunction function, engine::lua::ScriptFunction brocast) {
    MolvarDropdown* dropdown = mDropdown.Get();
    if (dropdown == nullptr || !function) return;
    // `func` keeps the latest function for ShowDropItem, while each listener below keeps its own.
    func = function;
    // An empty item function leaves the one set earlier in place.
    if (brocast) dropdown->brocast = std::move(brocast);
    // Each call adds one more listener, each with the function it was given.
    engine::Ref<UIDropdown> self(this);
    // The listener goes through a Ref because the dropdown may still raise its event after this
    // component is gone.
    dropdown->onValueChanged.AddListener([self, function = std::move(function)](int index) {
        if (UIDropdown* alive = self.Get()) alive->Call(function, index);
    });
}

// The index is checked against the dropdown's own options, so ones added without a Refresh do not
// count.
void UIDropdown::ShowDropItem(int index) {
    MolvarDropdown* dropdown = mDropdown.Get();
    if (dropdown == nullptr || !func || index < 0 || static_cast<size_t>(index) >= dropdown->Options().size()) return;
    dropdown->SetValue(index);
    Call(func, index);
}

} // namespace skiff::host
