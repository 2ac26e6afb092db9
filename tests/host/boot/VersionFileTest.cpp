// Decoding version lists: line and field rules, line endings, repeated names, bad sizes, unsafe names
// and very long lines.
#include "host/boot/VersionFile.h"

#include "engine/io/Log.h"
#include "host/core/GameConst.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skiff::host {
namespace {

// Decodes version lists from text and checks the entries, their order, lookups by name, log lines
// and refusals. Expected is a plain copy of one entry; EntriesOf turns a whole list into such
// copies, so that lists can be compared with tables and with each other. Decoding adds to the list
// it is given, so the cases use a new list each time. A bad size or a repeated name that has a
// hash fails the decoding and keeps the entries before it, while an unsafe name is logged and
// skipped.
struct Expected {
    std::string name;
    std::string hash;
    bool hasSize;
    uint64_t size;
};

// Copies names and hashes into strings of their own, so the result does not depend on the list's
// storage, and keeps the list's order.
std::vector<Expected> EntriesOf(const VersionList& list) {
    std::vector<Expected> out;
    for (const auto& entry : list)
        out.push_back({std::string(entry.name), std::string(entry.hash), entry.hasSize, entry.size});
    return out;
}

// The size counts only when both sides have one, so a table row without a size matches whatever
// the entry's size field holds. The operator sits in the namespace of Expected, where the
// comparison of two vectors finds it.
bool operator==(const Expected& a, const Expected& b) {
    return a.name == b.name && a.hash == b.hash && a.hasSize == b.hasSize && (!a.hasSize || a.size == b.size);
}

// Lets GoogleTest print entries readably when a comparison of vectors fails.
std::ostream& operator<<(std::ostream& out, const Expected& e) {
    out << "{" << e.name << ", " << e.hash << ", ";
    return e.hasSize ? out << e.size << "}" : out << "no size}";
}

TEST(VersionFile, DecodesLinesInOrderWithTheirFieldRules) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<Expected> entries;
    };
    // Lines end at the line feed and fields at the bar. The third field is read as a number with
    // blanks and a carriage return around it allowed, so " 7 " before a line ending of both
    // characters gives 7. A two-field line has no number to absorb the carriage return, so it must
    // be cut from the hash: "a|h" still gives the hash "h".
    const Case cases[] = {
        {"three lines, the last without a line feed",
         "b.u3dres|h1|10\na.u3dres|h2|20\nc.txt|h3|0",
         {{"b.u3dres", "h1", true, 10}, {"a.u3dres", "h2", true, 20}, {"c.txt", "h3", true, 0}}},
        {"a final line feed adds no entry", "a|h|1\n", {{"a", "h", true, 1}}},
        {"empty and one-field lines are skipped", "\nlonely\n\na|h|1\n\n", {{"a", "h", true, 1}}},
        {"two fields give a hash and no size", "a|h\n", {{"a", "h", false, 0}}},
        {"fields after the third are ignored", "a|h|5|extra|more\n", {{"a", "h", true, 5}}},
        {"carriage returns are tolerated after a size",
         "a|h|5\r\nb|g| 7 \r\n",
         {{"a", "h", true, 5}, {"b", "g", true, 7}}},
        {"a carriage return stays out of a two-field line's hash", "a|h\r\n", {{"a", "h", false, 0}}},
        {"upper-case hashes are kept as written", "a|ABCDEF|1", {{"a", "ABCDEF", true, 1}}},
        {"an empty hash is a hash", "a||3", {{"a", "", true, 3}}},
        {"names in folders are kept", "data/level/1.txt|h|2", {{"data/level/1.txt", "h", true, 2}}},
        {"the largest size", "a|h|18446744073709551615", {{"a", "h", true, UINT64_MAX}}},
        {"nothing at all", "", {}},
    };
    for (const Case& c : cases) {
        // A list kept from the case before would already hold the name "a", and the next case
        // would fail as a repeat.
        VersionList list;
        auto decoded = DecodeVersionFile(c.text, list);
        ASSERT_TRUE(decoded.Ok()) << c.what << ": " << decoded.ErrorText();
        EXPECT_EQ(EntriesOf(list), c.entries) << c.what;
    }
}

TEST(VersionFile, FindsEntriesByExactName) {
    VersionList list;
    ASSERT_TRUE(DecodeVersionFile("Ui.u3dres|h1|1\nui.u3dres|h2|2\n", list).Ok());
    // The two names differ only in the case of one letter and are separate entries, so each must
    // give its own hash and a third spelling must find nothing.
    ASSERT_NE(list.FindHash("ui.u3dres"), nullptr);
    EXPECT_EQ(*list.FindHash("ui.u3dres"), "h2");
    EXPECT_EQ(*list.FindHash("Ui.u3dres"), "h1");
    EXPECT_EQ(list.Find("UI.u3dres"), nullptr);
    EXPECT_EQ(list.Find(""), nullptr);
}

TEST(VersionFile, KeepsThousandsOfEntriesFindableAfterTheIndexGrows) {
    std::string text;
    // The names are not in byte order: f10 follows f9 but sorts before it, so the lookups cannot
    // rely on a sorted list and go through the index.
    for (int i = 0; i < 5000; ++i)
        text += "f" + std::to_string(i) + "|h" + std::to_string(i) + "|" + std::to_string(i) + "\n";
    VersionList list;
    ASSERT_TRUE(DecodeVersionFile(text, list).Ok());
    ASSERT_EQ(list.Size(), 5000u);
    for (int i = 0; i < 5000; i += 7) {
        const auto* entry = list.Find("f" + std::to_string(i));
        ASSERT_NE(entry, nullptr) << i;
        EXPECT_EQ(entry->hash, "h" + std::to_string(i));
        EXPECT_EQ(entry->size, static_cast<uint64_t>(i));
    }
    // The index leaves the entries themselves in the order of the text.
    EXPECT_EQ(list.Entries()[4999].name, "f4999");
}

TEST(VersionFile, RepeatedNameIsLoggedAndRejectsTheList) {
    GameConst::LogState = true;
    engine::LogCapture log;
    VersionList list;
    // The third line repeats "a" with another hash. The decoding fails there, the first hash h1
    // stays in place, and the line for "c" is not reached.
    auto decoded = DecodeVersionFile("a|h1|1\nb|h2|2\na|h3|3\nc|h4|4\n", list);
    EXPECT_FALSE(decoded.Ok());
    EXPECT_TRUE(log.Contains("Same key name:a"));
    EXPECT_EQ(list.Find("c"), nullptr) << "decoding stops at the repeated name";
    EXPECT_EQ(*list.FindHash("a"), "h1");

    // A repeated name on a line without a hash is only logged.
    engine::LogCapture quiet;
    VersionList other;
    EXPECT_TRUE(DecodeVersionFile("a|h1|1\na\n", other).Ok());
    EXPECT_TRUE(quiet.Contains("Same key name:a"));

    // Decoding a second text into the same list meets the names of the first.
    VersionList twice;
    // The second call adds to the entries already there instead of starting over, so the same text
    // that succeeded once now meets its own name.
    ASSERT_TRUE(DecodeVersionFile("a|h|1", twice).Ok());
    EXPECT_FALSE(DecodeVersionFile("a|h|1", twice).Ok());
}

TEST(VersionFile, SortedAndUnsortedListsFindTheSameEntriesAndCatchTheSameRepeats) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        bool sorted;
        std::vector<std::string> findable;
        std::vector<std::string> absent;
    };
    // A list stays sorted while each new name comes after the one before in byte order, and a
    // repeat must be caught in either state. In b, c, a, d the order breaks at "a". In a, b, c, b
    // the repeat is refused before it is added, so the list still counts as sorted. The absent
    // names fall before the first entry, between two entries, after the last, and on "c", which is
    // only the start of "c/d".
    const Case cases[] = {
        {"sorted", "a|h|1\nb|h|1\nc/d|h|1\n", true, true, {"a", "b", "c/d"}, {"", "0", "bb", "c", "d"}},
        {"a line out of order indexes the rest",
         "b|h|1\nc|h|1\na|h|1\nd|h|1\n",
         true,
         false,
         {"a", "b", "c", "d"},
         {"e"}},
        {"a repeat of an early name while sorted",
         "a|h|1\nb|h|1\nc|h|1\nb|h|1\nz|h|1\n",
         false,
         true,
         {"a", "b", "c"},
         {"z"}},
        {"a repeat after the order broke", "c|h|1\na|h|1\nd|h|1\nc|h|1\nz|h|1\n", false, false, {"a", "c", "d"}, {"z"}},
        {"refused and one-field lines keep the order",
         "a|h|1\n../x|h|1\n\nlonely\nb|h|1\n",
         true,
         true,
         {"a", "b"},
         {"../x", "lonely", ""}},
        {"byte order: upper case before lower case", "B|h|1\na|h|1\n", true, true, {"B", "a"}, {"b", "A"}},
    };
    for (const Case& c : cases) {
        engine::LogCapture log;
        VersionList list;
        EXPECT_EQ(DecodeVersionFile(c.text, list).Ok(), c.ok) << c.what;
        // In the case of refused lines, "../x" sorts before "a" and "lonely" after "b", so
        // counting either of them as an entry would break the order and show up here.
        EXPECT_EQ(list.Sorted(), c.sorted) << c.what;
        for (const auto& name : c.findable) EXPECT_NE(list.Find(name), nullptr) << c.what << ": " << name;
        for (const auto& name : c.absent) EXPECT_EQ(list.Find(name), nullptr) << c.what << ": " << name;
    }

    // A one-field line repeating an earlier name is logged in either form.
    for (const char* text : {"a|h|1\nb|h|1\na\n", "b|h|1\na|h|1\nb\n"}) {
        GameConst::LogState = true;
        engine::LogCapture log;
        VersionList list;
        // The first text is sorted when the repeat comes and the second is not. The repeating line
        // has no hash, so it is logged but neither fails the decoding nor adds a third entry.
        EXPECT_TRUE(DecodeVersionFile(text, list).Ok()) << text;
        EXPECT_EQ(list.Size(), 2u) << text;
        EXPECT_TRUE(log.Contains("Same key name:")) << text;
    }
}

TEST(VersionFile, SizeThatIsNotAnUnsignedNumberRejectsTheList) {
    for (const char* size :
         {"", " ", "abc", "-1", "+1", "1.5", "1e3", "12a", "0x10", "18446744073709551616", "99999999999999999999999"}) {
        VersionList list;
        // The bad line stands between two good ones, so the missing "later" shows that decoding
        // stops there. The empty size matters as well: "bad|h|" has a third field and fails, while
        // "a|h" without the second bar is a valid entry. 18446744073709551616 is one more than a
        // uint64_t holds.
        auto decoded = DecodeVersionFile(std::string("ok|h|1\nbad|h|") + size + "\nlater|h|1", list);
        EXPECT_FALSE(decoded.Ok()) << "size '" << size << "'";
        EXPECT_EQ(list.Find("later"), nullptr) << size;
    }
}

TEST(VersionFile, UnsafeNamesAreRefusedAndSkipped) {
    engine::LogCapture log;
    VersionList list;
    // Each name breaks the rules in its own way: a parent step at the start or further in, a
    // leading slash, an empty part, a colon, a backslash, a trailing slash and a "." part. That
    // makes eight warnings and one entry kept.
    auto decoded = DecodeVersionFile(
        "../outside.u3dres|h|1\n/etc/passwd|h|1\ndata/../../x|h|1\na//b|h|1\nC:win|h|1\nback\\slash|h|1\n"
        "dir/|h|1\n./x|h|1\nkept.u3dres|h|1\n",
        list);
    ASSERT_TRUE(decoded.Ok()) << decoded.ErrorText();
    ASSERT_EQ(list.Size(), 1u);
    EXPECT_EQ(list.Entries()[0].name, "kept.u3dres");
    EXPECT_EQ(log.Count("refused: unsafe name"), 8u);
}

TEST(VersionFile, RepeatedUnsafeNameWarningsAreCappedWithACount) {
    engine::LogCapture log;
    VersionList list;
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "../x" + std::to_string(i) + "|h|1\n";
    ASSERT_TRUE(DecodeVersionFile(text + "kept|h|1\n", list).Ok());
    EXPECT_EQ(list.Size(), 1u);
    // The first ten refusals are logged one by one and the other 990 are summed up in one closing
    // line. That line words it as "unsafe names refused", so it does not add to this count.
    EXPECT_EQ(log.Count("refused: unsafe name"), 10u);
    EXPECT_TRUE(log.Contains("990 more unsafe names refused in a version list (1000 in all)"));
}

TEST(VersionFile, TenMegabyteLinesStayBounded) {
    const std::string huge(10 * 1024 * 1024, 'x');
    engine::LogCapture log;

    VersionList longName;
    // The refusal of the long name does not disturb the next line, which becomes the only entry.
    ASSERT_TRUE(DecodeVersionFile(huge + "|h|1\nnext|h|2\n", longName).Ok());
    EXPECT_EQ(longName.Size(), 1u) << "a 10 MB name is no safe name";
    for (const auto& line : log.Lines()) EXPECT_LT(line.message.size(), 1024u) << "log lines are shortened";

    VersionList longHash;
    ASSERT_TRUE(DecodeVersionFile("a|" + huge + "|1\n", longHash).Ok());
    // A hash has no length limit and is kept whole, unlike a name.
    EXPECT_EQ(longHash.Find("a")->hash.size(), huge.size());

    VersionList longSize;
    // Ten million nines are all digits but overflow the size, so the list is rejected.
    EXPECT_FALSE(DecodeVersionFile("a|h|" + std::string(10 * 1024 * 1024, '9'), longSize).Ok());

    VersionList oneField;
    EXPECT_TRUE(DecodeVersionFile(huge, oneField).Ok());
    EXPECT_TRUE(oneField.Empty());
}

// Lines of the form every written list uses (an MD5 and a size of plain digits) are cut on a shorter path;
// lines that only nearly have that form must come out as the general rules cut them.
TEST(VersionFile, LinesNearTheWrittenFormFollowTheGeneralRules) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    // 16 characters, the bar and 15 digits fill the 32 bytes where an MD5 would stand, and the
    // test puts another bar right after them. Looking only at that last bar would take the whole
    // block for a hash; the right cut gives the first 16 characters as the hash, 123456789012345
    // as the size, and ignores the 7.
    const std::string bar = "0123456789abcdef|123456789012345"; // 32 bytes with a separator inside
    struct Case {
        std::string text;
        bool ok;
        std::vector<Expected> entries;
    };
    // Nineteen nines still fit a uint64_t and twenty do not, so digits alone are not enough to
    // accept a size. In the row with a line feed, 20 characters, the line feed and 11 more again
    // fill 32 bytes, but they belong to two lines: the first has a hash and no size, and the
    // second has the 11 characters as its name, "5" as its hash and 6 as its size.
    const Case cases[] = {
        {"a|" + md5 + "|123\n", true, {{"a", md5, true, 123}}},
        {"a|" + md5 + "|123", true, {{"a", md5, true, 123}}},
        {"a|" + md5 + "|123\r\nb|" + md5 + "|4", true, {{"a", md5, true, 123}, {"b", md5, true, 4}}},
        {"a|" + md5 + "|1|x\nb|" + md5 + "|2 \n", true, {{"a", md5, true, 1}, {"b", md5, true, 2}}},
        {"a|" + md5 + "|9999999999999999999\n", true, {{"a", md5, true, 9999999999999999999ull}}},
        {"a|" + md5 + "|99999999999999999999\n", false, {}},
        {"a|" + md5 + "|\n", false, {}},
        {"a|" + md5 + "|12a\n", false, {}},
        {"a|" + bar + "|7\n", true, {{"a", "0123456789abcdef", true, 123456789012345}}},
        {"a|" + md5.substr(0, 20) + "\n" + md5.substr(0, 11) + "|5|6\n",
         true,
         {{"a", md5.substr(0, 20), false, 0}, {md5.substr(0, 11), "5", true, 6}}},
        {"lonely\na|" + md5 + "|3\n", true, {{"a", md5, true, 3}}},
        {"d/e.u3dres|" + md5 + "|1\nd/../e|" + md5 + "|1\n", true, {{"d/e.u3dres", md5, true, 1}}},
        {"C:x|" + md5 + "|1\n..|" + md5 + "|1\n.|" + md5 + "|1\nback\\slash|" + md5 + "|1\nctrl\x01|" + md5 +
             "|1\nok|" + md5 + "|1",
         true,
         {{"ok", md5, true, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        VersionList list;
        EXPECT_EQ(DecodeVersionFile(c.text, list).Ok(), c.ok);
        // After a failure the list may hold the entries before the bad line, so its contents are
        // compared only for texts that decode.
        if (c.ok) {
            EXPECT_EQ(EntriesOf(list), c.entries);
        }
    }
}

// A text whose clean decoding is vouched for is only split: the split must cut every line as the decoding
// does, and must give way to the full decoding whenever the text is not what was vouched for.
TEST(VersionFile, VouchedTextSplitsIntoTheEntriesItsDecodingGives) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    // The hashes of 31 and 33 characters put the bar one byte before and one byte after the place
    // it has behind an MD5, so a split that trusts that place would cut them wrongly.
    const std::string cases[] = {
        "a.u3dres|" + md5 + "|10\nb.u3dres|" + md5 + "|20\nc.txt|" + md5 + "|0",
        "a|" + md5 + "\nb|" + md5 + "\r\nc|" + md5 + "|7\r\n",
        "\nlonely\n\na|h|1\n\nb|" + md5 + "x|2|extra|more\nc|" + md5 + "|3|\n",
        "a|" + md5.substr(0, 31) + "|1\nb||2\nc|h| 5 \nd|h\n",
        "data/level/1.txt|" + md5 + "|18446744073709551615\ne|" + md5.substr(0, 20) + "|9|" + md5.substr(0, 11) + "\n",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        VersionList decoded;
        ASSERT_TRUE(DecodeVersionFile(text, decoded).Ok());
        // Only a clean and sorted decoding can be vouched for, so each text has to qualify before
        // the split is tried. Skipped lines such as "lonely" do not make a list unclean.
        ASSERT_TRUE(decoded.Clean() && decoded.Sorted());
        VersionList split;
        // The count is that of entries, not of lines: the third text has seven lines and three
        // entries.
        ASSERT_TRUE(split.DecodeVouched(std::string(text), decoded.Size()).Ok());
        EXPECT_EQ(EntriesOf(split), EntriesOf(decoded));
        EXPECT_TRUE(split.Sorted() && split.Clean());
    }

    // Texts that are not what was vouched for: the count differs, or a size is no number. Each then gets
    // the full decoding's outcome: its refusals, its order, its error.
    engine::LogCapture log;
    VersionList unsafe;
    // Splitting gives three entries where two were vouched for, so the full decoding takes over.
    // It refuses "../x" and ends with two entries after all, but the list is neither clean nor
    // sorted, since "b" comes before "a".
    ASSERT_TRUE(unsafe.DecodeVouched("b|h|1\na|h|2\n../x|h|3\n", 2).Ok());
    EXPECT_EQ(EntriesOf(unsafe), (std::vector<Expected>{{"b", "h", true, 1}, {"a", "h", true, 2}}));
    EXPECT_FALSE(unsafe.Sorted());
    EXPECT_FALSE(unsafe.Clean());
    EXPECT_TRUE(log.Contains("refused: unsafe name"));
    VersionList longer;
    // A count that is too small does not cut the list short; both entries are decoded.
    ASSERT_TRUE(longer.DecodeVouched("a|h|1\nb|h|2\n", 1).Ok());
    EXPECT_EQ(longer.Size(), 2u);
    VersionList badSize;
    // The count of 2 is right here, so it is the size "2x" that has to give the split away.
    EXPECT_FALSE(badSize.DecodeVouched("a|h|1\nb|h|2x\n", 2).Ok());
}

TEST(VersionFile, EntriesOutliveTheDecodedText) {
    VersionList list;
    {
        std::string text = "a.u3dres|0123456789abcdef0123456789abcdef|99\n";
        ASSERT_TRUE(DecodeVersionFile(text, list).Ok());
        // Overwrites the text at the same length before it goes out of scope, so a list that still
        // pointed into it would show "#" characters instead of its entries.
        text.assign(text.size(), '#');
    }
    // Looking up after the move checks that names and hashes stay valid when the list changes its
    // owner.
    VersionList moved = std::move(list);
    EXPECT_EQ(*moved.FindHash("a.u3dres"), "0123456789abcdef0123456789abcdef");
}

} // namespace
} // namespace skiff::host
