// Fuzz target: input files of any bytes are read without fault, and what a file that is accepted holds
// keeps the format's promises: events in frame order, from frame 1, every position on the screen.
#include "engine/input/InputScript.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr int WIDTH = 720, HEIGHT = 1280;
    auto script = skiff::engine::InputScript::Parse(text, WIDTH, HEIGHT);
    if (!script) {
        if (script.ErrorText().empty()) __builtin_trap();
        return 0;
    }
    uint64_t previous = 1;
    for (const auto& timed : script->Events()) {
        if (timed.frame < previous) __builtin_trap();
        previous = timed.frame;
        using Type = skiff::engine::RawInputEvent::Type;
        const auto& event = timed.event;
        const bool positioned = event.type == Type::PointerDown || event.type == Type::PointerMove ||
                                event.type == Type::PointerUp || event.type == Type::Wheel;
        if (positioned &&
            !(event.position.x >= 0 && event.position.x < WIDTH && event.position.y >= 0 && event.position.y < HEIGHT))
            __builtin_trap();
    }
    return 0;
}
