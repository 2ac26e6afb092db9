// Loading configuration text into the store, and the typed reads of its values.
#include "host/core/ConfigStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace skiff::host {
namespace {

using namespace std::string_literals;

// One key to look up after a load, with the exact value it must have.
struct Expect {
    std::string key;
    std::optional<std::string> value; // nullopt: the key must be absent
};

// The key count complements the listed expectations: a key that is stored by mistake and not
// listed still makes the case fail.
struct ParseCase {
    const char* name;
    std::string text;
    std::vector<Expect> expects;
    size_t keys; // how many keys the text leaves in an empty store
};

// The rows pin the order of the steps. Lines split at line feeds only, their ends are trimmed,
// plain spaces are removed everywhere, and the first two pieces around "@" become key and value.
// So a tab before "@" stays in the key, because it is inside the line when the ends are trimmed.
// In "a@1\rb@2" the lone carriage return splits nothing, which leaves the pieces "a", "1\rb" and
// "2", and the third is dropped.
const ParseCase PARSE_CASES[] = {
    {"spaces around key, @ and value", "  LogState  @  1  ", {{"LogState", "1"}}, 1},
    {"three pieces keep the first value", "key@value@more", {{"key", "value"}}, 1},
    {"equals sign instead of @ is ignored",
     "LogState=1",
     {{"LogState=1", std::nullopt}, {"LogState", std::nullopt}},
     0},
    {"inner spaces are removed", "Title @ Hello brave world", {{"Title", "Hellobraveworld"}}, 1},
    {"inner spaces of keys are removed", "Game Channel@2", {{"GameChannel", "2"}}, 1},
    {"CRLF line ends", "a@1\r\nb@2\r\nc@3", {{"a", "1"}, {"b", "2"}, {"c", "3"}}, 3},
    {"lone carriage returns do not split", "a@1\rb@2", {{"a", "1\rb"}}, 1},
    {"later line wins", "k@first\nk@second", {{"k", "second"}}, 1},
    {"empty key is stored", "@value", {{"", "value"}}, 1},
    {"empty value is stored", "key@", {{"key", ""}}, 1},
    {"no comment syntax", "#note@1\n//x@2\n# just text", {{"#note", "1"}, {"//x", "2"}}, 2},
    {"tabs at the ends go, tabs inside stay", "\tkey\t@\tv\tw\t", {{"key\t", "\tv\tw"}}, 1},
    {"keys are case-sensitive", "Key@1", {{"Key", "1"}, {"key", std::nullopt}}, 1},
    {"blank and @-less lines are ignored", "\n\n   \nplain\na@1\n", {{"a", "1"}}, 1},
    {"Unicode spaces at the ends are trimmed", "\xC2\xA0\xE3\x80\x80k@v\xE2\x80\x83\xC2\x85", {{"k", "v"}}, 1},
    {"Unicode spaces inside stay", "k@y\xC2\xA0z", {{"k", "y\xC2\xA0z"}}, 1},
    {"NUL bytes are ordinary bytes", "k\0ey@v\0al\n\0\0\0"s, {{"k\0ey"s, "v\0al"s}}, 1},
    {"invalid UTF-8 is kept as it is",
     "\xFF\xFE@\xC0\x80\n\x80@\xE2\x80",
     {{"\xFF\xFE", "\xC0\x80"}, {"\x80", "\xE2\x80"}},
     2},
    {"a truncated space sequence at the end stays", "k@v\xE3\x80", {{"k", "v\xE3\x80"}}, 1},
    {"text without any line feed is one line", "only@line", {{"only", "line"}}, 1},
    {"empty text", "", {}, 0},
    {"only carriage returns", "\r\r\r", {}, 0},
};

TEST(ConfigStore, LoadsTextLineByLine) {
    for (const auto& c : PARSE_CASES) {
        SCOPED_TRACE(c.name);
        // A new store per case, since loading never removes keys and the size check would
        // otherwise count those of earlier cases.
        ConfigStore store;
        store.Set(c.text);
        EXPECT_EQ(store.Size(), c.keys);
        for (const auto& expect : c.expects) {
            const std::string* found = store.Find(expect.key);
            if (!expect.value) {
                EXPECT_EQ(found, nullptr) << "key '" << expect.key << "' should be absent";
            } else {
                // Has to be an ASSERT, because the next line dereferences the pointer. A missing
                // key therefore ends the whole test, not just this case.
                ASSERT_NE(found, nullptr) << "key '" << expect.key << "' missing";
                EXPECT_EQ(*found, *expect.value);
            }
        }
    }
}

TEST(ConfigStore, LaterLoadsAddAndReplaceButNeverRemove) {
    ConfigStore store;
    store.Set("a@1\nb@2");
    store.Set("b@3\nc@4");
    // The overload for ready-split lines applies the same rules: spaces and the trailing CRLF go,
    // and the element without "@" adds nothing.
    store.Set(std::vector<std::string>{" d @ 5 ", "no separator", "e@6\r\n"});
    EXPECT_EQ(store.Get("a"), "1");
    EXPECT_EQ(store.Get("b"), "3");
    EXPECT_EQ(store.Get("c"), "4");
    EXPECT_EQ(store.Get("d"), "5");
    EXPECT_EQ(store.Get("e"), "6");
    // Five keys, a to e: the second "b" replaced the first and did not add another entry.
    EXPECT_EQ(store.Size(), 5u);
}

TEST(ConfigStore, HugeLinesAreParsedWhole) {
    // A 1 MB value with spaces all through it, then a 1 MB line without "@", then a normal line.
    std::string value;
    // Every tenth character is a space, starting with the very first one.
    for (int i = 0; i < 1 << 20; ++i) value.push_back(i % 10 == 0 ? ' ' : 'x');
    // The long line without "@" must be skipped as a whole, and the short last line proves that
    // parsing goes on behind it.
    std::string text = "big @" + value + "\n" + std::string(1 << 20, 'y') + "\nafter@1";
    ConfigStore store;
    store.Set(text);
    const std::string* big = store.Find("big");
    ASSERT_NE(big, nullptr);
    // The spaces are at 0, 10, 20 and so on, which makes 104,857 full tens plus one more for the
    // remaining six characters. That leaves 1,048,576 - 104,857 - 1 = 943,718 bytes.
    EXPECT_EQ(big->size(), (1u << 20) - (1u << 20) / 10 - 1);
    EXPECT_EQ(big->find(' '), std::string::npos);
    EXPECT_EQ(store.Get("after"), "1");
    EXPECT_EQ(store.Size(), 2u);
}

// The default stands in for an absent key only. A key stored with an empty value is present, so it
// returns the empty text and not the fallback.
TEST(ConfigStore, GetFallsBackToEmptyOrTheDefault) {
    ConfigStore store;
    store.Set("set@x\nempty@");
    EXPECT_EQ(store.Get("absent"), "");
    EXPECT_EQ(store.TryGet("absent"), "");
    EXPECT_EQ(store.Get("absent", "fallback"), "fallback");
    EXPECT_EQ(store.Get("empty", "fallback"), "");
    EXPECT_EQ(store.Get("set", "fallback"), "x");
}

TEST(ConfigStore, GetBoolIsFalseOnlyForTheFalseWords) {
    // Absent and empty values are false, and so are the listed spellings of false, no, null and
    // nil. Any other text here is true, even "0" and "off". The match covers the whole text
    // without trimming, so "nil " and "\tno" are true.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false}, {"", false},    {"false", false}, {"False", false}, {"FALSE", false},
        {"no", false},         {"No", false},  {"null", false},  {"NULL", false},  {"nil", false},
        {"NIL", false},        {"0", true},    {"off", true},    {"true", true},   {"yes", true},
        {"1", true},           {"nil ", true}, {"falsey", true}, {"\tno", true},
    };
    for (const auto& [value, expected] : cases) {
        ConfigStore store;
        // Add keeps the value as given, whereas Set would trim "nil " to "nil" and change the
        // expected answer.
        if (value) store.Add("k", *value);
        EXPECT_EQ(store.GetBool("k"), expected) << "value '" << value.value_or("<absent>") << "'";
    }
}

TEST(ConfigStore, GetIntReadsWholeDecimalIntegersOnly) {
    // White space at either end is accepted, but one stray character inside or behind the digits
    // makes the result 0. Values outside the 32-bit range also give 0 and are not clamped:
    // 2147483647 is read, 2147483648 is not. A leading zero does not mean octal.
    const std::pair<std::optional<std::string>, int32_t> cases[] = {
        {std::nullopt, 0},  {"", 0},
        {"42", 42},         {" 42", 42},
        {"42 ", 42},        {"\t-7\r\n", -7},
        {"+7", 7},          {"-0", 0},
        {"12abc", 0},       {"abc", 0},
        {"1 2", 0},         {"3.5", 0},
        {"0x10", 0},        {"-", 0},
        {"+-1", 0},         {"2147483647", 2147483647},
        {"2147483648", 0},  {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", 0}, {"99999999999999999999", 0},
        {"007", 7},
    };
    for (const auto& [value, expected] : cases) {
        ConfigStore store;
        if (value) store.Add("k", *value);
        EXPECT_EQ(store.GetInt("k"), expected) << "value '" << value.value_or("<absent>") << "'";
    }
}

TEST(ConfigStore, GetFloatReadsDecimalNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    // Unlike the integer read, a number too large for a float becomes infinity with its sign. The
    // words "inf" and "nan" and hexadecimal notation are not accepted and give 0.
    const std::pair<std::optional<std::string>, float> cases[] = {
        {std::nullopt, 0.0f}, {"2.5", 2.5f},     {" -0.25 ", -0.25f}, {"+3", 3.0f},  {".5", 0.5f},    {"5.", 5.0f},
        {"1e3", 1000.0f},     {"2.5E-1", 0.25f}, {"abc", 0.0f},       {"1e", 0.0f},  {".", 0.0f},     {"1.2.3", 0.0f},
        {"inf", 0.0f},        {"nan", 0.0f},     {"0x1p3", 0.0f},     {"1e39", inf}, {"-1e39", -inf}, {"", 0.0f},
    };
    for (const auto& [value, expected] : cases) {
        ConfigStore store;
        if (value) store.Add("k", *value);
        // Exact comparison works because the finite values, such as 2.5 and 0.25, have exact
        // binary forms.
        EXPECT_EQ(store.GetFloat("k"), expected) << "value '" << value.value_or("<absent>") << "'";
    }
}

TEST(ConfigStore, AddStoresNumbersAndTruthValuesAsText) {
    // Exponents start at 1E+15 for large numbers and below 0.0001 for small ones, written with a
    // capital E, a sign and at least two digits. So 123456789012345 stays plain, while 1e-5
    // becomes "1E-05".
    const std::pair<double, const char*> numbers[] = {
        {3.0, "3"},
        {0.5, "0.5"},
        {-2.25, "-2.25"},
        {0.1, "0.1"},
        {100.0, "100"},
        {1e15, "1E+15"},
        {123456789012345.0, "123456789012345"},
        {0.0001, "0.0001"},
        {1e-5, "1E-05"},
        {1.5e300, "1.5E+300"},
        {-1.25e-7, "-1.25E-07"},
        {0.0, "0"},
        {std::nan(""), "NaN"},
        {HUGE_VAL, "Infinity"},
        {-HUGE_VAL, "-Infinity"},
    };
    ConfigStore store;
    for (const auto& [number, text] : numbers) {
        // The same key is reused, so each round also checks that Add replaces the earlier value.
        store.Add("n", number);
        EXPECT_EQ(store.Get("n"), text);
    }
    store.Add("n", 2.5);
    EXPECT_EQ(store.GetFloat("n"), 2.5f);

    store.Add("t", true);
    store.Add("f", false);
    // The stored words are capitalised, and GetBool must still read them back: "False" is one of
    // its false words, "True" is not.
    EXPECT_EQ(store.Get("t"), "True");
    EXPECT_EQ(store.Get("f"), "False");
    EXPECT_TRUE(store.GetBool("t"));
    EXPECT_FALSE(store.GetBool("f"));
    // A literal text must stay text, not turn into a truth value through a pointer conversion.
    store.Add("s", "plain words");
    // C++ prefers the built-in conversion from a character pointer to bool over constructing a
    // std::string, so without a fitting overload the stored text would be "True".
    EXPECT_EQ(store.Get("s"), "plain words");
}

} // namespace
} // namespace skiff::host
