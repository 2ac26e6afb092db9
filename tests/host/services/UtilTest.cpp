// The utility services that can go wrong: hashing and hex, random strings, rounding, the capped log
// file, text insertion, child helpers and the rotation tween.
#include "host/services/Util.h"
#include "engine/io/Log.h"
#include "engine/io/Paths.h"
#include "host/core/GameConst.h"
#include "host/ui/UIDebug.h"
#include "support/Harness.h"
#include "support/RunContext.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace skiff::host {
namespace {

// Exercises the static helpers of Util, one group to a case. Hashing, random, rounding and
// insertion helpers are called directly and need no host. The two logging cases first set the
// class-wide state the result depends on, the log switch or the data folder. The last case builds
// a small object tree in a harness and runs frames, because removal of children and the rotation
// tween only progress with them.
TEST(Util, HashesAndHexText) {
    EXPECT_EQ(Util::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::HEX({}), "");
    // Each byte gives two lower-case digits, so 10 keeps its leading zero as 0a.
    EXPECT_EQ(Util::HEX({10, 255}), "0aff");
    // The two parts are hashed as one joined text, so the digest is that of "abc".
    auto sha = Util::SHA1("a", "bc");
    EXPECT_EQ(Util::HEX(std::vector<uint8_t>(sha.begin(), sha.end())), "a9993e364706816aba3e25717850c26c9cd0d89d");
    try {
        Util::MD5File("/nonexistent/file");
        FAIL() << "MD5File of a missing file must fail";
    } catch (const std::runtime_error& error) {
        // Searching backwards from position 0 can only match at the start, so this tests the
        // prefix and leaves the rest of the message free.
        EXPECT_EQ(std::string(error.what()).rfind("md5file() fail, error:", 0), 0u) << error.what();
    }
}

TEST(Util, RandomStringsUseTheChosenClasses) {
    auto digits = Util::RandomString(8, true, false, false, false);
    ASSERT_TRUE(digits.has_value());
    EXPECT_TRUE(std::regex_match(*digits, std::regex("[0-9]{8}"))) << *digits;
    EXPECT_FALSE(Util::RandomString(0).has_value());
    EXPECT_FALSE(Util::RandomString(-3).has_value());
    // A length of zero or less gives an empty result, but a positive length with no class to draw
    // from is an error.
    EXPECT_THROW(Util::RandomString(4, false, false, false, false), std::invalid_argument);
    // Every one of the 30 specials appears over enough draws, and never a quote or a backslash.
    std::string specials = *Util::RandomString(6000, false, false, false, true);
    // With 30 characters and 6000 draws, an even choice gives each about 200 appearances, so a
    // missing one is no accident.
    for (char c : std::string("!#$%&'()*+,-./:;<=>?@[]^_`{|}~")) EXPECT_NE(specials.find(c), std::string::npos) << c;
    EXPECT_EQ(specials.find('"'), std::string::npos);
    EXPECT_EQ(specials.find('\\'), std::string::npos);
    // The fixed 4 is the version digit of a random UUID, and the digit from 8 to b carries its
    // variant bits.
    EXPECT_TRUE(std::regex_match(Util::NewGuid(),
                                 std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
}

TEST(Util, NumbersRoundHalvesToEven) {
    struct Case {
        double value;
        int32_t integer;
        float twoPlaces;
    };
    // The halves 2.5 and 3.5 go to the even neighbours 2 and 4, and 0.125, which is exact in
    // binary, goes to 0.12. The double nearest to 1.005 lies just below it, so that value is no
    // tie and rounds down to 1.00.
    const Case cases[] = {{2.5, 2, 2.5f},   {3.5, 4, 3.5f},    {-2.5, -2, -2.5f},
                          {1.005, 1, 1.0f}, {0.125, 0, 0.12f}, {7.0, 7, 7.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(Util::Int(c.value), c.integer) << c.value;
        EXPECT_FLOAT_EQ(Util::Float(c.value), c.twoPlaces) << c.value;
    }
    EXPECT_EQ(Util::Int(" 42 "), 42);
    EXPECT_EQ(Util::Long("12345678901"), 12345678901LL);
    EXPECT_THROW(Util::Int("forty"), std::invalid_argument);
    // Far above the int32_t maximum of 2147483647; the conversion throws instead of wrapping.
    EXPECT_THROW(Util::Int(1e12), std::overflow_error);
    // The upper bound is exclusive, so 3 to 5 gives 3 or 4; equal bounds, checked after the loop,
    // give the bound itself.
    for (int i = 0; i < 200; ++i) {
        int32_t value = Util::RandomInt(3, 5);
        EXPECT_TRUE(value == 3 || value == 4);
    }
    EXPECT_EQ(Util::RandomInt(5, 5), 5);
}

TEST(Util, StrInsertCountsUtf16Units) {
    EXPECT_EQ(Util::StrInsert(1, "abc", "X"), "aXbc");
    EXPECT_EQ(Util::StrInsert(3, "abc", "X"), "abcX");
    // Each of these characters is three bytes in UTF-8 but one UTF-16 unit, so index 1 falls after
    // the third byte, not after the first.
    EXPECT_EQ(Util::StrInsert(1, "\xE4\xBD\xA0\xE5\xA5\xBD", "-"), "\xE4\xBD\xA0-\xE5\xA5\xBD");
    EXPECT_EQ(Util::StrInsert(2, "\xF0\x9F\x98\x80z", "-"), "\xF0\x9F\x98\x80-z")
        << "a character outside the basic plane counts twice";
    // An index equal to the length appends, as with 3 above, so 4 is the first index out of range
    // for "abc".
    EXPECT_THROW(Util::StrInsert(4, "abc", "X"), std::out_of_range);
    EXPECT_THROW(Util::StrInsert(-1, "abc", "X"), std::out_of_range);
}

TEST(Util, InformationLinesFollowLogStateWhetherGivenWholeOrInPieces) {
    skiff::test::RunContext context;
    engine::LogCapture log;
    GameConst::LogState = false;
    Util::Log("hidden whole");
    Util::Log("hidden ", std::string("in"), std::string_view(" pieces"));
    EXPECT_TRUE(log.Lines().empty());
    GameConst::LogState = true;
    Util::Log("shown whole");
    Util::Log("shown ", std::string("in"), std::string_view(" pieces"));
    // Fatal on a mismatch, because the checks below index both lines.
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0].message, "shown whole");
    EXPECT_EQ(log.Lines()[1].message, "shown in pieces");
    EXPECT_EQ(log.Lines()[1].level, engine::LogLevel::Info);
}

TEST(Util, LogFileIsReplacedAtTwoMebibytesAndAppendedBelow) {
    skiff::test::RunContext context;
    skiff::test::ScratchFolder scratch;
    std::string dir = (scratch / "util-log").string();
    // Must come before LogFile, which writes its log.txt in the configured data folder.
    engine::Paths::Configure(".", dir);
    std::string path = dir + "/log.txt";
    // The two sizes sit on either side of the boundary. One byte below the limit still appends, so
    // the file may end up past the limit by the length of a line.
    for (uintmax_t size : {Util::LOG_FILE_LIMIT - 1, Util::LOG_FILE_LIMIT}) {
        {
            // The enclosing block closes the stream, so that all bytes are on disk before LogFile
            // looks at the size.
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << std::string(size, 'x');
        }
        Util::LogFile("line");
        uintmax_t after = std::filesystem::file_size(path);
        if (size < Util::LOG_FILE_LIMIT) {
            // The five bytes are "line" and its line break.
            EXPECT_EQ(after, size + 5) << "below the limit the line is appended";
        } else {
            EXPECT_EQ(after, 5u) << "at the limit the file is replaced by the line";
        }
    }
    std::filesystem::remove(path);
    Util::LogFile("first");
    EXPECT_EQ(std::filesystem::file_size(path), 6u) << "a missing file is created";
}

TEST(Util, ChildHelpersAndRotation) {
    testing::Harness harness;
    engine::World& world = harness.GetWorld();
    engine::ScreenObject& parent = world.CreateObject("Parent");
    engine::ScreenObject& a = world.CreateObject("A", &parent);
    world.CreateObject("B", &parent);
    world.CreateObject("Deep", &a);
    EXPECT_EQ(Util::Peer(&a, "A"), &a) << "a peer look-up finds the object itself by its own name";
    EXPECT_EQ(Util::Peer(&a, "B")->Name(), "B");
    EXPECT_EQ(Util::Child(&parent, "A/Deep")->Name(), "Deep");
    EXPECT_EQ(Util::Child(nullptr, "A"), nullptr);
    EXPECT_EQ(Util::Find(&parent.GetTransform(), "Missing"), nullptr);

    a.GetTransform().SetLocalPosition({1, 2, 3});
    // The copy takes the local position over unchanged under its new parent and brings its
    // children along.
    engine::ScreenObject* clone = Util::AddChild(&world.CreateObject("Other").GetTransform(), &a);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetTransform().LocalPosition(), (engine::Vector3{1, 2, 3}));
    EXPECT_NE(clone->FindChild("Deep"), nullptr);

    Util::ClearChild(&parent.GetTransform());
    EXPECT_EQ(parent.ChildCount(), 2u) << "children go at the end of the frame";
    harness.RunFrames(1);
    EXPECT_EQ(parent.ChildCount(), 0u);

    engine::ScreenObject& spinner = world.CreateObject("Spinner");
    spinner.GetTransform().SetLocalEulerAngles({0, 0, 350});
    Util::RotateTo(&spinner.GetTransform(), {0, 0, 10}, 1.0f);
    harness.RunFor(0.5);
    // Halfway from 350 to 10 is 350 - 340 * 0.5 = 180. Turning the short way through 360 would
    // pass 0 here instead.
    EXPECT_NEAR(spinner.GetTransform().LocalEulerAngles().z, 180, 2.0) << "each angle is interpolated on its own";
    // This brings the total to 1.1 seconds, past the one-second duration, so the angle must rest
    // on the target without overshooting.
    harness.RunFor(0.6);
    EXPECT_NEAR(spinner.GetTransform().LocalEulerAngles().z, 10, 1e-3);
}

} // namespace
} // namespace skiff::host
