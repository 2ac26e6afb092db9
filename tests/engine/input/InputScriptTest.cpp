// Input files: what each verb expands to and when, the messages for broken lines, and the player that
// feeds the events into the frames they name.
#include "engine/input/InputScript.h"

#include "engine/loop/App.h"
#include "support/Harness.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace skiff::engine {
namespace {

using Type = RawInputEvent::Type;

// Writes a script as one line of text, with events separated by "; " and each led by its frame, so
// a table row can state its whole expansion. Pointer and wheel events end in position and pointer,
// as in "3 down 10,20#-1".
std::string Describe(const InputScript& script) {
    std::string out;
    for (const auto& [frame, e] : script.Events()) {
        if (!out.empty()) out += "; ";
        out += std::to_string(frame) + " ";
        switch (e.type) {
        case Type::PointerDown: out += "down"; break;
        case Type::PointerMove: out += "move"; break;
        case Type::PointerUp: out += "up"; break;
        case Type::Wheel: out += "wheel " + std::to_string(int(e.wheelDelta.y)); break;
        // Here continue moves on to the next event and so skips the position added after the
        // switch, which keys, text and focus do not have. The cases that end in break do reach it.
        case Type::KeyDown: out += "keydown " + std::string(KeyName(e.key)); continue;
        case Type::KeyUp: out += "keyup " + std::string(KeyName(e.key)); continue;
        case Type::Text: out += "text[" + e.text + "]"; continue;
        case Type::Focus: out += e.focused ? "gained" : "lost"; continue;
        }
        char at[64];
        // %g drops needless zeros: 10 prints as "10" and 1.5 as "1.5".
        std::snprintf(at, sizeof at, " %g,%g#%d", e.position.x, e.position.y, e.pointerId);
        out += at;
    }
    return out;
}

TEST(InputScript, VerbsExpandToEventsAtTheirFrames) {
    struct Case {
        const char* text;
        const char* expected;
    };
    // A tap goes down in its own frame and up in the next. The drag over 2 frames from (0, 0) to
    // (100, 200) starts in frame 5, moves to (50, 100) in frame 6 and to the end in frame 7, where
    // it is also released. Text loses only the one space after its verb, so other spaces survive.
    // Lines may stand in any order: the tap at frame 2 comes out before the one at frame 7.
    const Case cases[] = {
        {"3 tap 10 20", "3 down 10,20#-1; 4 up 10,20#-1"},
        {"1 press 1.5 2 4\n2 move 3 4 4\n2 release 3 4 4", "1 down 1.5,2#4; 2 move 3,4#4; 2 up 3,4#4"},
        {"5 drag 0 0 100 200 2", "5 down 0,0#-1; 6 move 50,100#-1; 7 move 100,200#-1; 7 up 100,200#-1"},
        {"9 wheel 5 5 -3", "9 wheel -3 5,5#-1"},
        {"2 key Escape", "2 keydown escape; 2 keyup escape"},
        {"2 text  two  words ", "2 text[ two  words ]"},
        {"4 focus lost\n5 focus gained", "4 lost; 5 gained"},
        {"# comment\n\n   \r\n7 tap 1 1\r\n2 tap 2 2", "2 down 2,2#-1; 3 up 2,2#-1; 7 down 1,1#-1; 8 up 1,1#-1"},
        {"", ""},
    };
    for (const Case& c : cases) {
        auto script = InputScript::Parse(c.text, 720, 1280);
        ASSERT_TRUE(script) << c.text << ": " << script.ErrorText();
        EXPECT_EQ(Describe(*script), c.expected) << c.text;
    }
    auto drag = InputScript::Parse("1 drag 0 0 10 10", 720, 1280);
    ASSERT_TRUE(drag);
    // Down in frame 1, then moves in frames 2 to 11, with the release sharing the last of them.
    EXPECT_EQ(drag->LastFrame(), 11u) << "ten moves by default";
}

TEST(InputScript, ABrokenLineRefusesTheFileWithItsNumberAndTheFault) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"1 tap 1 1\n3 tapp 1 1",
         "line 2: unknown verb 'tapp' (tap, press, move, release, drag, wheel, key, text, focus)"},
        {"1 tap 720 100", "line 1: position (720, 100) is outside the 720x1280 screen"},
        {"1 tap -1 100", "line 1: position (-1, 100) is outside the 720x1280 screen"},
        {"1 drag 0 0 10 2000", "line 1: position (10, 2000) is outside the 720x1280 screen"},
        {"0 tap 1 1", "line 1: frame '0' is not a whole number from 1 to 1099511627776"},
        {"x tap 1 1", "line 1: frame 'x' is not a whole number from 1 to 1099511627776"},
        {"1 tap nan 1", "line 1: x 'nan' is not a number"},
        {"1 tap 1", "line 1: missing y"},
        {"1 tap 1 1 1", "line 1: unexpected '1'"},
        {"1 press 1 1 32", "line 1: pointer '32' is not a whole number from -1 to 31"},
        {"1 drag 0 0 1 1 0", "line 1: frame count '0' is not a whole number from 1 to 10000"},
        {"1 key space", "line 1: unknown key 'space'"},
        {"1 text", "line 1: missing text"},
        {"1 focus away", "line 1: focus needs 'lost' or 'gained', not 'away'"},
        {"7", "line 1: missing verb after the frame"},
    };
    for (const Case& c : cases) {
        auto script = InputScript::Parse(c.text, 720, 1280);
        ASSERT_FALSE(script) << c.text;
        // The whole message is compared, so any change of wording has to be made in this table as
        // well.
        EXPECT_EQ(script.ErrorText(), c.message);
    }
    skiff::test::ScratchFolder folder;
    auto missing = InputScript::Load((folder.Path() / "none.txt").string(), 720, 1280);
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.ErrorText().find("none.txt' cannot be read"), std::string::npos);
    const std::string path = (folder.Path() / "bad.txt").string();
    // The unnamed stream closes at the end of this statement, so the line is on disk before Load
    // reads it.
    std::ofstream(path) << "1 jump 1 1\n";
    auto bad = InputScript::Load(path, 720, 1280);
    ASSERT_FALSE(bad);
    // Load puts the file's path in front of the message that Parse gives for the line.
    EXPECT_EQ(bad.ErrorText(),
              "input file '" + path +
                  "' line 1: unknown verb 'jump' (tap, press, move, release, drag, wheel, key, text, focus)");
}

TEST(InputScript, ThePlayerFeedsEachEventInTheFrameItNames) {
    testing::Harness harness;
    InputEvents& input = InputEvents::Of(harness.GetApp());
    auto script = InputScript::Parse("1 key return\n3 tap 10 10\n", 720, 1280);
    ASSERT_TRUE(script);
    std::vector<size_t> perFrame;
    {
        // The player lives only inside this block, so it is gone before the last check pushes an
        // event of its own.
        InputScriptPlayer player(harness.GetApp(), std::move(*script));
        // Each Drain counts as one frame, so no real frames need to run.
        for (int frame = 0; frame < 5; ++frame) perFrame.push_back(input.Drain().size());
        EXPECT_TRUE(player.Finished());
    }
    // Frame 1 holds the key going down and up, frame 3 the press of the tap and frame 4 its
    // release.
    EXPECT_EQ(perFrame, (std::vector<size_t>{2, 0, 1, 1, 0}));
    input.Push(RawInputEvent::FocusChange(false));
    EXPECT_EQ(input.Drain().size(), 1u) << "a gone player feeds nothing and breaks nothing";
}

} // namespace
} // namespace skiff::engine
