// SDL events, filled in by hand as SDL would deliver them, into raw input: buttons, motion, wheel,
// fingers, keys (the back key), text and window focus, with y flipped to the bottom-left origin.
#include "engine/input/SdlInputTranslation.h"

#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace skiff::engine {
namespace {

using Type = RawInputEvent::Type;

constexpr int WIDTH = 720, HEIGHT = 1280;

// The last argument names the mouse the event came from. SDL_TOUCH_MOUSEID there marks an event
// that SDL made up from a touch.
SDL_Event MouseButton(uint32_t type, uint8_t button, int x, int y, uint32_t which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.x = x;
    event.button.y = y;
    event.button.which = which;
    return event;
}

// The state is a mask of the buttons held during the move, not the number of one button; 0 means
// the mouse is hovering.
SDL_Event Motion(int x, int y, uint32_t state, uint32_t which = 0) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.x = x;
    event.motion.y = y;
    event.motion.state = state;
    event.motion.which = which;
    return event;
}

// SDL gives finger positions as fractions of the window from 0 to 1, hence the float arguments
// where the mouse helpers take pixels.
SDL_Event Finger(uint32_t type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
}

SDL_Event KeyEvent(uint32_t type, SDL_Keycode key) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.sym = key;
    return event;
}

// All window events share one type, and what happened stands in a second field.
SDL_Event Window(uint8_t what) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = what;
    return event;
}

// x and y are the scroll steps, and the position of the mouse travels in fields of its own. With
// SDL_MOUSEWHEEL_FLIPPED the steps arrive with reversed signs, so the translation has to turn (1,
// -1) into (-1, 1).
SDL_Event Wheel(int x, int y, int mouseX, int mouseY, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.x = x;
    event.wheel.y = y;
    event.wheel.mouseX = mouseX;
    event.wheel.mouseY = mouseY;
    event.wheel.direction = direction;
    return event;
}

SDL_Event TextEvent(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // Stops one byte short of the buffer to leave room for the terminator; strncpy fills what a
    // shorter text leaves over with zeros.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    return event;
}

// A short text of what came out, to compare in a table.
std::string Describe(const std::vector<RawInputEvent>& events) {
    std::string out;
    for (const RawInputEvent& e : events) {
        if (!out.empty()) out += "; ";
        // The cases ending in break go on to the pointer and position below, while those with
        // continue are complete and move to the next event.
        switch (e.type) {
        case Type::PointerDown: out += "down"; break;
        case Type::PointerMove: out += "move"; break;
        case Type::PointerUp: out += "up"; break;
        case Type::Wheel: out += "wheel"; break;
        case Type::KeyDown: out += "keydown " + std::string(KeyName(e.key)); continue;
        case Type::KeyUp: out += "keyup " + std::string(KeyName(e.key)); continue;
        case Type::Text: out += "text " + e.text; continue;
        case Type::Focus: out += e.focused ? "focus gained" : "focus lost"; continue;
        }
        char detail[96];
        std::snprintf(detail, sizeof detail, " #%d (%g, %g)", e.pointerId, e.position.x, e.position.y);
        out += detail;
        // The buffer is used again here, which works because its first content has already been
        // appended.
        if (e.type == Type::Wheel) {
            std::snprintf(detail, sizeof detail, " by (%g, %g)", e.wheelDelta.x, e.wheelDelta.y);
            out += detail;
        }
    }
    return out;
}

TEST(SdlInputTranslation, EachKindOfSdlEventBecomesItsRawInput) {
    struct Case {
        const char* what;
        SDL_Event event;
        // Empty where the event must produce nothing; several raw events from one SDL event are
        // joined by "; ".
        const char* expected;
    };
    // The mouse buttons become pointers -1, -2 and -3, which keeps them apart from a finger such
    // as 2. SDL reports a touch as a finger event as well, so its made-up mouse event must be
    // dropped or the touch would count twice. For the same reason the key event of a letter gives
    // nothing: the letter arrives as typed text.
    const Case cases[] = {
        {"left press at the top-left pixel", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0),
         "down #-1 (0.5, 1279.5)"},
        {"right release near the bottom", MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 100, 1279),
         "up #-2 (100.5, 0.5)"},
        {"middle button", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 10, 20), "down #-3 (10.5, 1259.5)"},
        {"a side button is not used", MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 10, 20), ""},
        {"mouse events SDL makes from touches are dropped",
         MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20, SDL_TOUCH_MOUSEID), ""},
        {"hovering moves nothing", Motion(5, 5, 0), ""},
        {"a move with two buttons held moves both pointers", Motion(5, 5, SDL_BUTTON_LMASK | SDL_BUTTON_RMASK),
         "move #-1 (5.5, 1274.5); move #-2 (5.5, 1274.5)"},
        {"the wheel at the mouse", Wheel(0, 2, 360, 640), "wheel #-1 (360.5, 639.5) by (0, 2)"},
        {"a flipped wheel", Wheel(1, -1, 0, 0, SDL_MOUSEWHEEL_FLIPPED), "wheel #-1 (0.5, 1279.5) by (-1, 1)"},
        {"a finger down", Finger(SDL_FINGERDOWN, 2, 0.5f, 0.25f), "down #2 (360, 960)"},
        {"a finger moves", Finger(SDL_FINGERMOTION, 2, 0.5f, 0.5f), "move #2 (360, 640)"},
        {"a finger up at the bottom-right", Finger(SDL_FINGERUP, 2, 1, 1), "up #2 (720, 0)"},
        {"Escape is the back key", KeyEvent(SDL_KEYDOWN, SDLK_ESCAPE), "keydown escape"},
        {"so is Android's back", KeyEvent(SDL_KEYUP, SDLK_AC_BACK), "keyup escape"},
        {"editing keys", KeyEvent(SDL_KEYDOWN, SDLK_BACKSPACE), "keydown backspace"},
        {"keypad enter is return", KeyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), "keydown return"},
        {"letters come as text, not keys", KeyEvent(SDL_KEYDOWN, SDLK_a), ""},
        {"typed text", TextEvent("héllo"), "text héllo"},
        {"focus lost", Window(SDL_WINDOWEVENT_FOCUS_LOST), "focus lost"},
        {"minimised is focus lost", Window(SDL_WINDOWEVENT_MINIMIZED), "focus lost"},
        {"restored is focus gained", Window(SDL_WINDOWEVENT_RESTORED), "focus gained"},
        {"focus gained", Window(SDL_WINDOWEVENT_FOCUS_GAINED), "focus gained"},
        {"other window events", Window(SDL_WINDOWEVENT_MOVED), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Describe(TranslateSdlEvent(c.event, WIDTH, HEIGHT)), c.expected) << c.what;
}

} // namespace
} // namespace skiff::engine
