// Reading the packaged settings file: the "gameconfig" elements and their attributes, and the files that
// must stop the boot.
#include "host/boot/GameSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace skiff::host {
namespace {

// Hands small XML texts to ReadGameSettings as raw bytes and checks the settings or the failure
// that comes back. Read wraps a string's own bytes in a span without copying them, so the string
// has to live until the call returns. The last test leaves XML out and gives version code texts
// straight to ParseVersionCode, which reports success and writes the number through its second
// argument.
engine::Result<GameSettings> Read(const std::string& xml) {
    return ReadGameSettings(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
}

TEST(GameSettings, ReadsTheAttributesOfTheGameconfigElement) {
    auto settings = Read(R"(<?xml version="1.0" encoding="utf-8"?>
<root><other channel="ignored"/><gameconfig channel="na_and" version="1.0.3" server="http://127.0.0.1:9/"
 gameid="com.example.game" versioncode="103">text is ignored</gameconfig></root>)");
    ASSERT_TRUE(settings.Ok()) << settings.ErrorText();
    EXPECT_EQ(settings->channel, "na_and");
    EXPECT_EQ(settings->version, "1.0.3");
    EXPECT_EQ(settings->server, "http://127.0.0.1:9/");
    EXPECT_EQ(settings->gameid, "com.example.game");
    EXPECT_EQ(settings->versioncode, 103);
}

TEST(GameSettings, TwoGameconfigElementsTakeEveryValueFromTheSecond) {
    auto settings = Read(R"(<a><gameconfig channel="one" version="1" server="s1" gameid="g1" versioncode="1"/>
<deeper><gameconfig version="2" server="s2" versioncode="2"/></deeper><GameConfig versioncode="x"/></a>)");
    // Success here also shows that element names match by exact case: the closing GameConfig
    // element carries the version code "x", which would fail the read if it counted as a
    // gameconfig.
    ASSERT_TRUE(settings.Ok()) << settings.ErrorText();
    EXPECT_EQ(settings->version, "2");
    EXPECT_EQ(settings->server, "s2");
    EXPECT_EQ(settings->versioncode, 2);
    EXPECT_EQ(settings->channel, "") << "an attribute the later element lacks reads as empty";
    EXPECT_EQ(settings->gameid, "");
}

TEST(GameSettings, MalformedFilesAndBadVersionCodesFail) {
    // 2147483648 is one more than an int32_t holds, and "+-3" has two signs where one is allowed.
    const char* cases[] = {
        "",
        "not xml at all",
        "<gameconfig version=\"1\" versioncode=\"1\">", // never closed
        "<a><gameconfig versioncode=\"1\"></b></a>",    // mismatched tags
        "<a/>",                                         // no gameconfig
        "<gameconfig version=\"1\"/>",                  // no versioncode
        "<gameconfig versioncode=\"\"/>",
        "<gameconfig versioncode=\"abc\"/>",
        "<gameconfig versioncode=\"1.5\"/>",
        "<gameconfig versioncode=\"12abc\"/>",
        "<gameconfig versioncode=\"2147483648\"/>",
        "<gameconfig versioncode=\"+-3\"/>",
        "<a><gameconfig versioncode=\"1\"/><gameconfig/></a>", // the second lacks it
    };
    for (const char* xml : cases) EXPECT_FALSE(Read(xml).Ok()) << xml;
}

TEST(GameSettings, VersionCodeAllowsSpaceAndSign) {
    struct Case {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"7", 7}, {" 42 ", 42}, {"-5", -5}, {"+9", 9}, {"2147483647", 2147483647}, {"-2147483648", INT32_MIN}};
    for (const Case& c : cases) {
        // Starts from 0 in each round, so a number left by the case before cannot pass for this
        // one.
        int32_t value = 0;
        EXPECT_TRUE(ParseVersionCode(c.text, value)) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

} // namespace
} // namespace skiff::host
