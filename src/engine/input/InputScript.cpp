// Reading input files and playing them into the app's input frame by frame.
#include "engine/input/InputScript.h"

#include "engine/loop/App.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace skiff::engine {

namespace {

using Type = RawInputEvent::Type;

// Parses a text of timed gestures into raw input events and replays them into an app's input
// queue. Each line is split into words, checked by a line reader and expanded into one or more
// events with frame numbers; the first bad line ends the parse with an error. The finished list is
// sorted by frame, which playback relies on. The player registers itself as an input source, so
// each drain of the queue moves it on by one frame and pushes the events that have come due.
std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // The check drops the empty word that trailing blanks would leave, so no word in the
        // result is empty. The words are views into the line and need its text to stay alive.
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// Checked access to the words of one line. Each reader returns either a value within its limits or
// an error that starts with the line number, so ReadLine can use the values without further tests.
class LineReader {
public:
    LineReader(size_t number, std::vector<std::string_view> words, int width, int height)
        : mNumber(number), mWords(std::move(words)), mWidth(width), mHeight(height) {}

    Error Fail(const std::string& what) const { return MakeError("line " + std::to_string(mNumber) + ": " + what); }

    Result<int64_t> Integer(size_t index, const char* what, int64_t low, int64_t high) const {
        if (index >= mWords.size()) return Fail(std::string("missing ") + what);
        const std::string_view word = mWords[index];
        int64_t value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // Comparing end with the end of the word refuses trailing characters: "12x" parses as 12
        // but stops early and fails.
        if (error != std::errc() || end != word.data() + word.size() || value < low || value > high)
            return Fail(std::string(what) + " '" + std::string(word) + "' is not a whole number from " +
                        std::to_string(low) + " to " + std::to_string(high));
        return value;
    }

    Result<float> Number(size_t index, const char* what) const {
        if (index >= mWords.size()) return Fail(std::string("missing ") + what);
        const std::string word(mWords[index]);
        double value = 0;
        auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        // The finite and size checks turn away "inf", "nan" and huge values before the conversion
        // to float.
        if (error != std::errc() || end != word.data() + word.size() || !std::isfinite(value) || std::fabs(value) > 1e9)
            return Fail(std::string(what) + " '" + word + "' is not a number");
        return static_cast<float>(value);
    }

    Result<Vector2> Position(size_t index) const {
        auto x = Number(index, "x");
        // Rewrapped because the result type differs; the text already holds the line number, so
        // Fail is not used again.
        if (!x) return Error{x.ErrorText()};
        auto y = Number(index + 1, "y");
        if (!y) return Error{y.ErrorText()};
        // The upper edges are excluded: on a screen 720 wide, 719.5 passes and 720 does not. Both
        // words exist by now, since Number has read them, so the message can quote them.
        if (*x < 0 || *y < 0 || *x >= static_cast<float>(mWidth) || *y >= static_cast<float>(mHeight)) {
            std::ostringstream text;
            text << "position (" << mWords[index] << ", " << mWords[index + 1] << ") is outside the " << mWidth << "x"
                 << mHeight << " screen";
            return Fail(text.str());
        }
        return Vector2{*x, *y};
    }

    Result<int> Pointer(size_t index) const {
        // The pointer is optional; leaving it out means the mouse's left button, -1.
        if (index >= mWords.size()) return -1;
        auto id = Integer(index, "pointer", -1, 31);
        if (!id) return Error{id.ErrorText()};
        return static_cast<int>(*id);
    }

    Result<void> NoMoreThan(size_t count) const {
        // The count includes the frame and the verb, so a tap allows 4 words and the fifth, at
        // index 4, is the one quoted.
        if (mWords.size() > count) return Fail("unexpected '" + std::string(mWords[count]) + "'");
        return {};
    }

    size_t Size() const { return mWords.size(); }
    std::string_view Word(size_t index) const { return mWords[index]; }

private:
    size_t mNumber;
    std::vector<std::string_view> mWords;
    int mWidth, mHeight;
};

// One line's events into `out`. Words: 0 frame, 1 verb, then the verb's arguments.
Result<void> ReadLine(const LineReader& line, std::string_view raw, std::vector<InputScript::TimedEvent>& out) {
    // The upper limit leaves ample room for the frames that a tap or a drag adds, so those sums
    // cannot overflow.
    auto frameValue = line.Integer(0, "frame", 1, int64_t{1} << 40);
    if (!frameValue) return Error{frameValue.ErrorText()};
    const uint64_t frame = static_cast<uint64_t>(*frameValue);
    if (line.Size() < 2) return line.Fail("missing verb after the frame");
    const std::string_view verb = line.Word(1);
    auto add = [&out](uint64_t at, RawInputEvent event) { out.push_back({at, std::move(event)}); };

    if (verb == "tap") {
        auto at = line.Position(2);
        if (!at) return Error{at.ErrorText()};
        SKIFF_TRY(line.NoMoreThan(4));
        add(frame, RawInputEvent::Pointer(Type::PointerDown, *at));
        // The release falls one frame later, so the press and the release are seen in separate
        // frames: "10 tap" gives frames 10 and 11.
        add(frame + 1, RawInputEvent::Pointer(Type::PointerUp, *at));
    } else if (verb == "press" || verb == "move" || verb == "release") {
        auto at = line.Position(2);
        if (!at) return Error{at.ErrorText()};
        auto pointer = line.Pointer(4);
        if (!pointer) return Error{pointer.ErrorText()};
        SKIFF_TRY(line.NoMoreThan(5));
        const Type type = verb == "press" ? Type::PointerDown : verb == "move" ? Type::PointerMove : Type::PointerUp;
        add(frame, RawInputEvent::Pointer(type, *at, *pointer));
    } else if (verb == "drag") {
        auto from = line.Position(2);
        if (!from) return Error{from.ErrorText()};
        auto to = line.Position(4);
        if (!to) return Error{to.ErrorText()};
        // Used when no frame count is given as the seventh word.
        int64_t steps = 10;
        if (line.Size() > 6) {
            auto given = line.Integer(6, "frame count", 1, InputScript::MAX_DRAG_FRAMES);
            if (!given) return Error{given.ErrorText()};
            steps = *given;
        }
        SKIFF_TRY(line.NoMoreThan(7));
        add(frame, RawInputEvent::Pointer(Type::PointerDown, *from));
        for (int64_t step = 1; step <= steps; ++step) {
            // Starts at 1/steps and ends at exactly 1. Dragging from y 900 to y 300 in 10 steps
            // from frame 40 puts y 840 on frame 41 and y 300 on frame 50.
            const float t = static_cast<float>(step) / static_cast<float>(steps);
            const Vector2 at{Lerp(from->x, to->x, t), Lerp(from->y, to->y, t)};
            add(frame + static_cast<uint64_t>(step), RawInputEvent::Pointer(Type::PointerMove, at));
        }
        // Shares its frame with the last move and is added after it; the stable sort in Parse
        // keeps that order.
        add(frame + static_cast<uint64_t>(steps), RawInputEvent::Pointer(Type::PointerUp, *to));
    } else if (verb == "wheel") {
        auto at = line.Position(2);
        if (!at) return Error{at.ErrorText()};
        auto notches = line.Number(4, "notches");
        if (!notches) return Error{notches.ErrorText()};
        SKIFF_TRY(line.NoMoreThan(5));
        add(frame, RawInputEvent::WheelAt(*at, {0, *notches}));
    } else if (verb == "key") {
        if (line.Size() < 3) return line.Fail("missing key name");
        const KeyCode key = KeyFromName(line.Word(2));
        if (key == KeyCode::Unknown) return line.Fail("unknown key '" + std::string(line.Word(2)) + "'");
        SKIFF_TRY(line.NoMoreThan(3));
        // Both events fall in the same frame, the press first.
        add(frame, RawInputEvent::Key(Type::KeyDown, key));
        add(frame, RawInputEvent::Key(Type::KeyUp, key));
    } else if (verb == "text") {
        // The rest of the line after the verb and one separating blank, kept as typed.
        const size_t at = raw.find(verb) + verb.size();
        // For "70 text Hello" the verb ends at index 7 and the text starts at 8. A second blank
        // would belong to the text, and a line ending right after the verb gives an empty string.
        std::string typed(at < raw.size() ? raw.substr(at + 1) : std::string_view());
        if (typed.empty()) return line.Fail("missing text");
        add(frame, RawInputEvent::TextInput(std::move(typed)));
    } else if (verb == "focus") {
        if (line.Size() < 3) return line.Fail("missing 'lost' or 'gained'");
        const std::string_view state = line.Word(2);
        if (state != "lost" && state != "gained")
            return line.Fail("focus needs 'lost' or 'gained', not '" + std::string(state) + "'");
        SKIFF_TRY(line.NoMoreThan(3));
        add(frame, RawInputEvent::FocusChange(state == "gained"));
    } else {
        return line.Fail("unknown verb '" + std::string(verb) +
                         "' (tap, press, move, release, drag, wheel, key, text, focus)");
    }
    return {};
}

} // namespace

Result<InputScript> InputScript::Parse(std::string_view text, int screenWidth, int screenHeight) {
    if (text.size() > MAX_TEXT_BYTES)
        return MakeError("input is " + std::to_string(text.size()) + " bytes, more than the " +
                         std::to_string(MAX_TEXT_BYTES) + " read");
    InputScript script;
    size_t number = 0;
    size_t start = 0;
    // The <= lets the last line through without a newline. An empty text is a single empty line,
    // after which start passes the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        ++number;
        // Files with CRLF line ends would otherwise carry the '\r' into the last word or the typed
        // text.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::vector<std::string_view> words = Words(raw);
        // Skipped lines have been counted already, so error messages give the line's number in the
        // file. A '#' counts only at the start of the first word, so typed text may contain one.
        if (words.empty() || words.front().front() == '#') continue;
        LineReader line(number, std::move(words), screenWidth, screenHeight);
        SKIFF_TRY(ReadLine(line, raw, script.mEvents));
    }
    // Lines may overlap: a drag at frame 40 runs to frame 50, past a tap at 45 on the next line.
    // Stability keeps file order within a frame, so a press stays ahead of what follows it.
    std::stable_sort(script.mEvents.begin(), script.mEvents.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.frame < b.frame; });
    return script;
}

Result<InputScript> InputScript::Load(const std::string& path, int screenWidth, int screenHeight) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return MakeError("input file '" + path + "' cannot be read");
    std::string text;
    char buffer[65536];
    // The last, partly filled read reports failure but still has a count, so gcount keeps its
    // bytes from being lost.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(file.gcount()));
        // Reading stops once the limit is passed; Parse then refuses the text for its size.
        if (text.size() > MAX_TEXT_BYTES) break;
    }
    auto script = Parse(text, screenWidth, screenHeight);
    if (!script) return MakeError("input file '" + path + "' " + script.ErrorText());
    return script;
}

// ---- Playing ----

InputScriptPlayer::InputScriptPlayer(App& app, InputScript script) : mApp(app), mScript(std::move(script)) {
    // The source captures this, so the player must stay at one address, and its destructor must
    // remove the source before the object goes away.
    mSourceToken = InputEvents::Of(app).AddSource([this](InputEvents& input) { Feed(input); });
}

// Reaches the input through mApp, so the app has to outlive the player.
InputScriptPlayer::~InputScriptPlayer() { InputEvents::Of(mApp).RemoveSource(mSourceToken); }

void InputScriptPlayer::Feed(InputEvents& input) {
    // Counted up before the comparison, so the first drain after construction is frame 1, matching
    // the file's numbering. Once all events are played, only this counter still moves.
    ++mFrame;
    const auto& events = mScript.Events();
    while (mNext < events.size() && events[mNext].frame <= mFrame) input.Push(events[mNext++].event);
}

} // namespace skiff::engine
