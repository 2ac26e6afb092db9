// SDL events to raw input events.
#include "engine/input/SdlInputTranslation.h"

#include <SDL2/SDL_touch.h>

namespace skiff::engine {

namespace {

using Type = RawInputEvent::Type;

// A window pixel's centre in screen coordinates.
Vector2 FromWindow(int x, int y, int screenHeight) {
    // SDL's y grows downward, so the row is taken from the height, and the half steps move from
    // the pixel's corner to its centre: in a window 600 high, pixel (0, 0) becomes (0.5, 599.5)
    // and row 599 becomes 0.5.
    return {static_cast<float>(x) + 0.5f, static_cast<float>(screenHeight - y) - 0.5f};
}

// A touch position (fractions of the window, from the top-left) in screen coordinates.
Vector2 FromTouch(float x, float y, int screenWidth, int screenHeight) {
    // Fractions are already continuous, so no half pixel is added: at 800 by 600, (0.25, 0.25)
    // becomes (200, 450).
    return {x * static_cast<float>(screenWidth), (1.0f - y) * static_cast<float>(screenHeight)};
}

// Both outputs are written only when this returns true; for a button it does not know they keep
// the caller's values.
bool ButtonOf(uint8_t sdlButton, PointerButton& button, int& pointerId) {
    switch (sdlButton) {
    case SDL_BUTTON_LEFT: button = PointerButton::Left; break;
    case SDL_BUTTON_RIGHT: button = PointerButton::Right; break;
    case SDL_BUTTON_MIDDLE: button = PointerButton::Middle; break;
    default: return false; // side buttons: nothing in the UI uses them
    }
    // Ids count down from -1 by the button's enum value (a value of 2 gives -3), which keeps them
    // below zero and apart from the finger ids, masked to be non-negative.
    pointerId = -1 - static_cast<int>(button);
    return true;
}

// Keys not listed come back as Unknown and are dropped by the caller, so letters and digits reach
// the app only as typed text.
KeyCode KeyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    default: return KeyCode::Unknown;
    }
}

} // namespace

// Nothing is remembered between calls: which buttons are held during a move is read from the event
// itself.
std::vector<RawInputEvent> TranslateSdlEvent(const SDL_Event& event, int screenWidth, int screenHeight) {
    std::vector<RawInputEvent> out;
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // Without this check one tap would press twice, as a finger and as a left button with a
        // different pointer id.
        if (event.button.which == SDL_TOUCH_MOUSEID) break;
        PointerButton button = PointerButton::Left;
        int pointerId = -1;
        if (!ButtonOf(event.button.button, button, pointerId)) break;
        out.push_back(RawInputEvent::Pointer(event.type == SDL_MOUSEBUTTONDOWN ? Type::PointerDown : Type::PointerUp,
                                             FromWindow(event.button.x, event.button.y, screenHeight), pointerId,
                                             button));
        break;
    }
    case SDL_MOUSEMOTION: {
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        const Vector2 at = FromWindow(event.motion.x, event.motion.y, screenHeight);
        // One move for each held button, as each is a pointer of its own.
        const uint8_t buttons[] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
        // Dragging with left and right held gives two moves at the same point, left first; with no
        // button held, plain hovering gives none.
        for (uint8_t sdlButton : buttons) {
            // The state is a bit mask in which button n has bit n - 1, so the right button, number
            // 3, is tested with 4.
            if ((event.motion.state & SDL_BUTTON(sdlButton)) == 0) continue;
            PointerButton button = PointerButton::Left;
            int pointerId = -1;
            // The result needs no check, as the array lists only buttons that ButtonOf knows. The
            // id equals the one sent with the press, which ties the move to it.
            ButtonOf(sdlButton, button, pointerId);
            out.push_back(RawInputEvent::Pointer(Type::PointerMove, at, pointerId, button));
        }
        break;
    }
    case SDL_MOUSEWHEEL: {
        if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
        float x = static_cast<float>(event.wheel.x);
        float y = static_cast<float>(event.wheel.y);
        // A flipped wheel reports both axes with opposite signs; negating them gives a turn one
        // meaning under either setting, so a flipped y of -1 becomes 1.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) {
            x = -x;
            y = -y;
        }
        // The wheel scrolls what is under the mouse.
        out.push_back(RawInputEvent::WheelAt(FromWindow(event.wheel.mouseX, event.wheel.mouseY, screenHeight), {x, y}));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // The three cases share one path so that a finger gets the same id from down to up. The
        // mask below keeps the low 31 bits: 0x100000005 becomes 5.
        const Type type = event.type == SDL_FINGERDOWN ? Type::PointerDown
                          : event.type == SDL_FINGERUP ? Type::PointerUp
                                                       : Type::PointerMove;
        // Finger ids are large numbers on some devices; the pointer id keeps them non-negative.
        const int pointerId = static_cast<int>(static_cast<uint64_t>(event.tfinger.fingerId) & 0x7fffffff);
        out.push_back(RawInputEvent::Pointer(
            type, FromTouch(event.tfinger.x, event.tfinger.y, screenWidth, screenHeight), pointerId));
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const KeyCode key = KeyOf(event.key.keysym.sym);
        if (key == KeyCode::Unknown) break;
        // Held keys repeat their presses (Backspace deleting a run of characters); releases do not.
        out.push_back(RawInputEvent::Key(event.type == SDL_KEYDOWN ? Type::KeyDown : Type::KeyUp, key));
        break;
    }
    // SDL sends this text as UTF-8, and only while its text input is active, which SyncTextInput
    // controls.
    case SDL_TEXTINPUT: out.push_back(RawInputEvent::TextInput(event.text.text)); break;
    case SDL_WINDOWEVENT:
        // Minimising a focused window can send both a focus loss and a minimise, so the same focus
        // value may be pushed twice in a row.
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED: out.push_back(RawInputEvent::FocusChange(true)); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED: out.push_back(RawInputEvent::FocusChange(false)); break;
        default: break;
        }
        break;
    default: break;
    }
    return out;
}

} // namespace skiff::engine
