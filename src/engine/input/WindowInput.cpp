// Window events into the app's raw input.
#include "engine/input/WindowInput.h"

#include "engine/device/Window.h"
#include "engine/input/InputEvents.h"
#include "engine/input/SdlInputTranslation.h"

#include <SDL2/SDL_keyboard.h>

namespace skiff::engine {

void ForwardWindowInput(Window& window, App& app, std::function<void(const SDL_Event&)> then) {
    window.onEvent = [&window, &app, then = std::move(then)](const SDL_Event& event) {
        // SDL's mouse coordinates are window points, which are the drawable's pixels on the desktops
        // this runs on.
        int width = 0, height = 0;
        SDL_GetWindowSize(window.Handle(), &width, &height);
        InputEvents& input = InputEvents::Of(app);
        for (RawInputEvent& raw : TranslateSdlEvent(event, width, height)) input.Push(std::move(raw));
        if (then) then(event);
    };
}

void SyncTextInput(App& app) {
    // Typed text is asked of SDL only while an input field has the focus, as a phone shows its keyboard.
    bool wanted = InputEvents::Of(app).TextInputWanted();
    bool active = SDL_IsTextInputActive() == SDL_TRUE;
    if (wanted && !active) SDL_StartTextInput();
    if (!wanted && active) SDL_StopTextInput();
}

} // namespace skiff::engine
