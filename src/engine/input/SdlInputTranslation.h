#pragma once
// Translation of SDL's events into the app's raw input: mouse buttons, motion and wheel, touch fingers,
// keys (Escape and Android's back are the back key), typed text, and the window's focus and minimising as
// application focus. SDL counts window pixels from the top-left corner; the engine's screen points count
// from the bottom-left, so y is flipped against the screen height.

#include "engine/input/InputEvents.h"

#include <SDL2/SDL_events.h>

#include <vector>

namespace skiff::engine {

// The raw events one SDL event stands for (often none: events the host does not use, and the mouse
// events SDL synthesises from touches, which arrive as finger events already). `screenWidth` and
// `screenHeight` are the window's size in the same pixels as SDL's mouse coordinates.
std::vector<RawInputEvent> TranslateSdlEvent(const SDL_Event& event, int screenWidth, int screenHeight);

} // namespace skiff::engine
