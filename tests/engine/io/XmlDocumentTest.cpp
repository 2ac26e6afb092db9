// XML parsing with Result errors and the element search the settings reader relies on.
#include "engine/io/XmlDocument.h"

#include <gtest/gtest.h>

namespace skiff::engine {
namespace {

// Feeds literal strings to XmlDocument::Parse, checks the Result first, and reads the document
// only when it is Ok. The searches go through ElementsNamed, which returns the matching elements
// themselves, so their attributes can be read from the list.
TEST(XmlDocument, FindsElementsByExactNameAtAnyDepthInDocumentOrder) {
    auto document = XmlDocument::Parse(R"(<?xml version="1.0" encoding="utf-8"?>
<root>
  <gameconfig channel="first" version="1.0.0"/>
  <group><inner><gameconfig channel="second">text is ignored</gameconfig></inner></group>
  <GameConfig channel="wrong case"/>
  <gameconfigs channel="longer name"/>
</root>)");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    // Four elements have similar names but only two match: the capitalised one and the one with an
    // extra letter are left out. The second hit lies two levels deeper than the first, so a search
    // limited to the root's children would find one.
    auto found = document->ElementsNamed("gameconfig");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_STREQ(found[0].attribute("channel").value(), "first");
    EXPECT_STREQ(found[1].attribute("channel").value(), "second");
    EXPECT_STREQ(found[1].attribute("version").value(), ""); // absent attribute reads empty
    EXPECT_STREQ(document->Root().name(), "root");
}

TEST(XmlDocument, MalformedInputFailsWithWhereAndWhy) {
    // Empty and blank text count as errors, not as an empty document.
    for (const char* text : {"", "   ", "<root><unclosed></root>", "<a b=\"1></a>", "no markup at all"}) {
        SCOPED_TRACE(text);
        auto document = XmlDocument::Parse(text);
        ASSERT_FALSE(document.Ok());
        EXPECT_NE(document.ErrorText().find("XML parse error"), std::string::npos) << document.ErrorText();
    }
    auto unclosed = XmlDocument::Parse("<root><unclosed></root>");
    EXPECT_NE(unclosed.ErrorText().find("at byte"), std::string::npos) << unclosed.ErrorText();
}

TEST(XmlDocument, DeepNestingDoesNotExhaustTheStack) {
    std::string text;
    // The text nests 100,000 levels deep, so a search that called itself once per level would need
    // as many stack frames.
    for (int i = 0; i < 100000; ++i) text += "<a>";
    text += "<gameconfig/>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    auto document = XmlDocument::Parse(text);
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    EXPECT_EQ(document->ElementsNamed("gameconfig").size(), 1u);
}

} // namespace
} // namespace skiff::engine
