// The raw input queue, its sources, the frame's keys and application focus.
#include "engine/input/InputEvents.h"

#include "engine/loop/App.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace skiff::engine {

namespace {

// Collects raw input for one frame at a time and tracks the keys and focus that go with it. Events
// wait in a queue until a drain, which first lets the registered sources add theirs, then clears
// the last frame's key state and hands the whole queue over. Whoever handles the drained events
// notes the key presses back, so key queries are meaningful only after that. Focus changes bypass
// the queue and reach the pause listeners directly.
constexpr std::array<std::pair<KeyCode, std::string_view>, 12> KEY_NAMES{{
    {KeyCode::Unknown, "unknown"},
    {KeyCode::Escape, "escape"},
    {KeyCode::Return, "return"},
    {KeyCode::Backspace, "backspace"},
    {KeyCode::Delete, "delete"},
    {KeyCode::Tab, "tab"},
    {KeyCode::Left, "left"},
    {KeyCode::Right, "right"},
    {KeyCode::Up, "up"},
    {KeyCode::Down, "down"},
    {KeyCode::Home, "home"},
    {KeyCode::End, "end"},
}};

} // namespace

std::string_view KeyName(KeyCode key) {
    for (const auto& [code, name] : KEY_NAMES)
        if (code == key) return name;
    return "unknown";
}

KeyCode KeyFromName(std::string_view name) {
    for (const auto& [code, known] : KEY_NAMES) {
        if (code == KeyCode::Unknown || known.size() != name.size()) continue;
        bool same = true;
        // Only the given name is lowercased, so the names in KEY_NAMES must stay lowercase to be
        // found.
        for (size_t i = 0; i < name.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(name[i])) == known[i];
        if (same) return code;
    }
    return KeyCode::Unknown;
}

RawInputEvent RawInputEvent::Pointer(Type type, Vector2 position, int pointerId, PointerButton button) {
    RawInputEvent event;
    event.type = type;
    event.position = position;
    event.pointerId = pointerId;
    event.button = button;
    return event;
}

// The fields not set here keep their defaults, as in the other factories; a wheel event still
// carries pointer id -1.
RawInputEvent RawInputEvent::WheelAt(Vector2 position, Vector2 delta) {
    RawInputEvent event;
    event.type = Type::Wheel;
    event.position = position;
    event.wheelDelta = delta;
    return event;
}

RawInputEvent RawInputEvent::Key(Type type, KeyCode key) {
    RawInputEvent event;
    event.type = type;
    event.key = key;
    return event;
}

RawInputEvent RawInputEvent::TextInput(std::string text) {
    RawInputEvent event;
    event.type = Type::Text;
    event.text = std::move(text);
    return event;
}

RawInputEvent RawInputEvent::FocusChange(bool focused) {
    RawInputEvent event;
    event.type = Type::Focus;
    event.focused = focused;
    return event;
}

InputEvents::InputEvents(App&) {}

InputEvents& InputEvents::Of(App& app) { return app.Extension<InputEvents>(); }

int InputEvents::AddSource(std::function<void(InputEvents&)> source) {
    // Sources and pause listeners draw from the same counter, so a token handed to the wrong
    // remove function matches nothing.
    int token = mNextToken++;
    mSources.emplace_back(token, std::move(source));
    return token;
}

void InputEvents::RemoveSource(int token) {
    std::erase_if(mSources, [token](const auto& entry) { return entry.first == token; });
}

std::vector<RawInputEvent> InputEvents::Drain() {
    // A copy: a source may remove itself (a finished input file) while it feeds.
    auto sources = mSources;
    // Sources push to the back of mQueue, so their events follow those that were already waiting.
    for (auto& [token, source] : sources) source(*this);
    // Key state is cleared before the events are returned, because the caller notes this frame's
    // keys while handling them.
    mKeysDown.clear();
    mBackKeyPressed = false;
    return std::exchange(mQueue, {});
}

bool InputEvents::KeyPressed(KeyCode key) const {
    return std::find(mKeysDown.begin(), mKeysDown.end(), key) != mKeysDown.end();
}

void InputEvents::NoteKeyDown(KeyCode key) {
    // A key noted twice is stored twice, which does not matter to the search in KeyPressed.
    mKeysDown.push_back(key);
    if (key == KeyCode::Escape) mBackKeyPressed = true;
}

int InputEvents::AddPauseListener(std::function<void(bool paused)> listener) {
    int token = mNextToken++;
    mPauseListeners.emplace_back(token, std::move(listener));
    return token;
}

void InputEvents::RemovePauseListener(int token) {
    std::erase_if(mPauseListeners, [token](const auto& entry) { return entry.first == token; });
}

void InputEvents::SetApplicationFocus(bool focused) {
    // Repeated reports of the same state stop here, so listeners hear of real changes only.
    if (focused == mFocused) return;
    mFocused = focused;
    // Iterating over a copy lets a listener add or remove listeners during the call. mFocused is
    // already updated, and the argument is inverted: losing focus means paused is true.
    auto listeners = mPauseListeners;
    for (auto& [token, listener] : listeners) listener(!focused);
}

} // namespace skiff::engine
