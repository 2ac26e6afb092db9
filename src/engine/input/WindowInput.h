#pragma once
// The window as the app's finger and keyboard: every SDL event the window pumps is translated into the
// app's raw input, and SDL's text input is switched on only while a control wants typed text.

#include <SDL2/SDL_events.h>

#include <functional>

namespace skiff::engine {

class App;
class Window;

// Sets the window's onEvent: each event becomes raw input of `app`, then goes on to `then` (if set).
void ForwardWindowInput(Window& window, App& app, std::function<void(const SDL_Event&)> then = {});

// Starts or stops SDL's text input to match what the app's focused control wants (call once a frame,
// before the frame runs).
void SyncTextInput(App& app);

} // namespace skiff::engine
