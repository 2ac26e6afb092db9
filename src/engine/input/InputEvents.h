#pragma once
// InputEvents: the app's queue of raw device input (pointer presses, moves and releases, wheel turns,
// keys, typed text, application focus), filled by the window, by an input file in headless runs or by
// scripts, and drained once per frame by the UI event system. Positions are screen pixels with the origin
// at the bottom-left corner. It also keeps what the frame's keys left behind (the back key) and tells its
// listeners when the application gains or loses focus.

#include "engine/base/Math.h"

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace skiff::engine {

class App;

enum class PointerButton { Left = 0, Right = 1, Middle = 2 };

// The keys the host reacts to; the rest arrive as Unknown. Escape is the device's back key.
enum class KeyCode { Unknown, Escape, Return, Backspace, Delete, Tab, Left, Right, Up, Down, Home, End };

// The key's name in input files and scripts ("escape", "return", ...); "unknown" for Unknown.
std::string_view KeyName(KeyCode key);
// The key of a name (any letter case); Unknown for a name that is none of them.
KeyCode KeyFromName(std::string_view name);

struct RawInputEvent {
    enum class Type { PointerDown, PointerMove, PointerUp, Wheel, KeyDown, KeyUp, Text, Focus };

    Type type = Type::PointerMove;
    // Pointer events: the mouse has ids -1 (left), -2 (right), -3 (middle); touches their finger number.
    int pointerId = -1;
    PointerButton button = PointerButton::Left;
    Vector2 position;
    Vector2 wheelDelta; // Wheel: notches, positive up and right
    KeyCode key = KeyCode::Unknown;
    std::string text;    // Text: UTF-8
    bool focused = true; // Focus

    static RawInputEvent Pointer(Type type, Vector2 position, int pointerId = -1,
                                 PointerButton button = PointerButton::Left);
    static RawInputEvent WheelAt(Vector2 position, Vector2 delta);
    static RawInputEvent Key(Type type, KeyCode key);
    static RawInputEvent TextInput(std::string text);
    static RawInputEvent FocusChange(bool focused);
};

class InputEvents {
public:
    // Made on first use by App::Extension; use Of.
    explicit InputEvents(App& app);
    static InputEvents& Of(App& app);

    void Push(RawInputEvent event) { mQueue.push_back(std::move(event)); }

    // A feeder asked for its events each time the queue is drained (an input file's player, say), so
    // its events arrive in the frame they belong to whichever hook runs first. Returns a token.
    int AddSource(std::function<void(InputEvents&)> source);
    void RemoveSource(int token);

    // The sources' events are collected, then everything queued is handed over and the queue emptied.
    // The frame's key state starts afresh.
    std::vector<RawInputEvent> Drain();

    // Whether the back key (Escape) went down in the frame whose events were last drained.
    bool BackKeyPressed() const { return mBackKeyPressed; }
    // Whether a key went down in that frame.
    bool KeyPressed(KeyCode key) const;
    // Records a key that went down this frame (the event system calls it as it handles the events).
    void NoteKeyDown(KeyCode key);

    // ---- Application focus ----
    bool ApplicationFocused() const { return mFocused; }
    // Called with true when the application goes to the background (focus lost, minimised) and false
    // when it comes back; only on a change. Returns a token.
    int AddPauseListener(std::function<void(bool paused)> listener);
    void RemovePauseListener(int token);
    // Sets the focus, telling the listeners when it changed.
    void SetApplicationFocus(bool focused);

    // Whether a text field is being edited, so a window can open its text input (an on-screen keyboard).
    bool TextInputWanted() const { return mTextInputWanted; }
    void SetTextInputWanted(bool wanted) { mTextInputWanted = wanted; }

private:
    std::vector<RawInputEvent> mQueue;
    std::vector<std::pair<int, std::function<void(InputEvents&)>>> mSources;
    std::vector<std::pair<int, std::function<void(bool)>>> mPauseListeners;
    std::vector<KeyCode> mKeysDown;
    int mNextToken = 1;
    bool mBackKeyPressed = false;
    bool mFocused = true;
    bool mTextInputWanted = false;
};

} // namespace skiff::engine
