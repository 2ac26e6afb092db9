#pragma once
// InputScript: injected input for headless runs, read from a small text file of timed gestures.
//
//   # comments and blank lines are skipped; each other line is FRAME VERB ARGUMENTS
//   10 tap 360 640                  press at frame 10, release at frame 11, at (360, 640)
//   20 press 100 200 [POINTER]      a pointer goes down (POINTER: -1 the mouse, the default, or 0-31 a
//   21 move 110 200 [POINTER]       finger), moves, goes up
//   30 release 110 200 [POINTER]
//   40 drag 360 900 360 300 [N]     press at frame 40, N moves (default 10) on frames 41 to 40+N ending at
//                                   the second point, release there at frame 40+N
//   50 wheel 360 640 -3             wheel notches (positive: up) at a point
//   60 key escape                   a key goes down and up: escape (the back key), return, backspace,
//                                   delete, tab, left, right, up, down, home, end
//   70 text Hello world             typed text: the rest of the line, as UTF-8
//   80 focus lost                   the application loses (or, "focus gained", gets back) focus
//
// FRAME counts the frames of the run from 1. Positions are screen pixels from the bottom-left corner and
// must lie on the screen. A file with any line that breaks these rules is refused whole, with the line's
// number and what is wrong with it.

#include "engine/base/Result.h"
#include "engine/input/InputEvents.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace skiff::engine {

class InputScript {
public:
    struct TimedEvent {
        uint64_t frame;
        RawInputEvent event;
    };

    // Longest input file read, and the most frames one drag may take: they keep a hostile file's
    // expansion bounded.
    static constexpr size_t MAX_TEXT_BYTES = 4 * 1024 * 1024;
    static constexpr int MAX_DRAG_FRAMES = 10000;

    // Reads the text for a screen of the given size (pixels). The events come out ordered by frame, in
    // file order within a frame.
    static Result<InputScript> Parse(std::string_view text, int screenWidth, int screenHeight);
    // The same for a file; a file that cannot be read is an error naming it.
    static Result<InputScript> Load(const std::string& path, int screenWidth, int screenHeight);

    const std::vector<TimedEvent>& Events() const { return mEvents; }
    // The last frame with an event (0 when there are none).
    uint64_t LastFrame() const { return mEvents.empty() ? 0 : mEvents.back().frame; }

private:
    std::vector<TimedEvent> mEvents;
};

// Plays an input script into an app's raw input, frame by frame, from the next frame on. It removes
// itself from the app's input when it is destroyed.
class InputScriptPlayer {
public:
    InputScriptPlayer(App& app, InputScript script);
    ~InputScriptPlayer();
    InputScriptPlayer(const InputScriptPlayer&) = delete;
    InputScriptPlayer& operator=(const InputScriptPlayer&) = delete;

    bool Finished() const { return mNext >= mScript.Events().size(); }

private:
    void Feed(InputEvents& input);

    App& mApp;
    InputScript mScript;
    size_t mNext = 0;
    uint64_t mFrame = 0;
    int mSourceToken;
};

} // namespace skiff::engine
