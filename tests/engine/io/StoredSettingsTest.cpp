// Stored settings against real SQLite files: values and their types across reopening, deletion, a writer
// process killed right after its Set, and files that are not usable databases.
#include "engine/io/StoredSettings.h"
#include "engine/io/Log.h"
#include "support/ChildProcess.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace skiff::engine {
namespace {

namespace fs = std::filesystem;

// ---- The writer child ----

constexpr const char* WRITER_VARIABLE = "SKIFF_STORED_SETTINGS_WRITER";
// Too large for 32 bits, so a value cut down on its way to disk or back would show.
constexpr int64_t WRITER_COINS = 1234567890123;
// Exact in binary, so the value read back can be compared with ==.
constexpr double WRITER_VOLUME = 0.75;

// The kill test starts this test program again with WRITER_VARIABLE set to a database path. That copy
// writes its values and kills itself the moment the last Set returns, before any test, destructor or exit
// handler can run, so nothing but the Set calls themselves can have put the values on disk.
[[maybe_unused]] const bool writerChild = [] {
    // This runs while the program's globals are set up, before main. In an ordinary test run the
    // variable is not set, and the program carries on to its tests.
    const char* path = std::getenv(WRITER_VARIABLE);
    if (path == nullptr) return false;
    StoredSettings settings(path);
    settings.SetInt("coins", WRITER_COINS);
    settings.SetString("name", "survivor");
    settings.SetFloat("volume", WRITER_VOLUME);
    std::raise(SIGKILL);
    // Reached only if the signal did not end the process. The parent then sees a normal exit with
    // status 3 and fails its check for a signal.
    _exit(3);
}();

// ---- Fixture ----

std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole content. The stream closes on return, so the bytes are in place before the
// caller opens the file.
void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Gives each test its own scratch folder and a database path inside it where no file exists yet.
// Tests reopen a store by ending the scope of one StoredSettings and creating another on the same
// path.
class StoredSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = mScratch.Path();
        mPath = (mDir / "settings.db").string();
    }

    // Compares file names only, not whole paths, and does not look into subfolders. The order of
    // the result is up to the file system, so callers check the count before they use an element.
    std::vector<fs::path> FilesStartingWith(const std::string& prefix) const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(mDir))
            if (entry.path().filename().string().starts_with(prefix)) found.push_back(entry.path());
        return found;
    }

    skiff::test::ScratchFolder mScratch;
    fs::path mDir;
    std::string mPath;
};

// ---- Values ----

struct Stored {
    std::string key;
    // Exactly one of these three is filled in each row of Values(); it decides which setter stores
    // the row and which getter must return it.
    std::optional<int64_t> intValue;
    std::optional<double> floatValue;
    std::optional<std::string> textValue;
};

// The setter follows from the field that is filled, and it must report success.
void Store(StoredSettings& settings, const Stored& value) {
    if (value.intValue) {
        EXPECT_TRUE(settings.SetInt(value.key, *value.intValue));
    }
    if (value.floatValue) {
        EXPECT_TRUE(settings.SetFloat(value.key, *value.floatValue));
    }
    if (value.textValue) {
        EXPECT_TRUE(settings.SetString(value.key, *value.textValue));
    }
}

// Each value reads back through its own type; the other two types give their defaults.
void ExpectStored(const StoredSettings& settings, const Stored& value) {
    SCOPED_TRACE("key '" + value.key + "'");
    EXPECT_TRUE(settings.HasKey(value.key));
    if (value.intValue) {
        // The defaults 42, 4.5 and "fallback" occur nowhere among the stored values, so a default
        // that comes back cannot be mistaken for a stored value.
        EXPECT_EQ(settings.GetInt(value.key, 42), *value.intValue);
    } else {
        // No conversion takes place: the text "5" read as an integer gives 42, not 5.
        EXPECT_EQ(settings.GetInt(value.key, 42), 42);
    }
    if (value.floatValue) {
        double read = settings.GetFloat(value.key, 4.5);
        // NaN is not equal to itself, so a plain comparison would fail even for a correct result.
        if (std::isnan(*value.floatValue)) {
            EXPECT_TRUE(std::isnan(read));
        } else {
            EXPECT_EQ(read, *value.floatValue);
            // -0.0 == 0.0 is true, so only the sign bit shows whether the sign was kept.
            EXPECT_EQ(std::signbit(read), std::signbit(*value.floatValue));
        }
    } else {
        EXPECT_EQ(settings.GetFloat(value.key, 4.5), 4.5);
    }
    if (value.textValue) {
        EXPECT_EQ(settings.GetString(value.key, "fallback"), *value.textValue);
    } else {
        EXPECT_EQ(settings.GetString(value.key, "fallback"), "fallback");
    }
}

const std::vector<Stored>& Values() {
    using namespace std::string_literals;
    // The s suffix keeps the full length of texts with a zero byte inside. "key\0tail" and "key"
    // form a pair: if keys were cut at the zero byte, the 3 stored later under "key" would replace
    // the 2. The row with 3.0 checks that a whole number stored as a float does not turn into an
    // integer.
    static const std::vector<Stored> values = {
        {"zero", 0, {}, {}},
        {"negative", -7, {}, {}},
        {"largest", std::numeric_limits<int64_t>::max(), {}, {}},
        {"smallest", std::numeric_limits<int64_t>::min(), {}, {}},
        {"whole float", {}, 3.0, {}},
        {"fraction", {}, -2.5, {}},
        {"negative zero", {}, -0.0, {}},
        {"huge", {}, 1e308, {}},
        {"tiny", {}, std::numeric_limits<double>::denorm_min(), {}},
        {"infinite", {}, std::numeric_limits<double>::infinity(), {}},
        {"not a number", {}, std::numeric_limits<double>::quiet_NaN(), {}},
        {"empty text", {}, {}, ""s},
        {"number as text", {}, {}, "5"s},
        {"utf-8", {}, {}, "h\xC3\xA9llo \xE4\xB8\x96\xE7\x95\x8C"s},
        {"with nul", {}, {}, "a\0b"s},
        {"long", {}, {}, std::string(200000, 'x')},
        // Keys and values go to SQLite as bound parameters only; none of these can change the SQL.
        {"it's'; DROP TABLE settings; --", 1, {}, {}},
        {"", {}, {}, "empty key"s},
        {"key\0tail"s, 2, {}, {}},
        {"key", 3, {}, {}},
    };
    return values;
}

TEST_F(StoredSettingsTest, ValuesKeepTheirTypeAcrossReopening) {
    {
        StoredSettings settings(mPath);
        EXPECT_TRUE(settings.IsPersistent());
        // Everything is stored before anything is read, so a key that overwrites another one is
        // noticed.
        for (const auto& value : Values()) Store(settings, value);
        for (const auto& value : Values()) ExpectStored(settings, value);
    }
    // The first store was closed at the end of its block, so these values can come only from the
    // file.
    StoredSettings reopened(mPath);
    for (const auto& value : Values()) ExpectStored(reopened, value);
}

TEST_F(StoredSettingsTest, SetReplacesTheValueAndItsType) {
    StoredSettings settings(mPath);
    settings.SetString("k", "5");
    // The stored text looks like a number but is not read as one.
    EXPECT_EQ(settings.GetInt("k", -1), -1);
    settings.SetInt("k", 5);
    EXPECT_EQ(settings.GetInt("k", -1), 5);
    // Only the latest type is kept: after SetInt the earlier text is gone, and the float getter
    // does not convert the integer 5.
    EXPECT_EQ(settings.GetString("k", "none"), "none");
    EXPECT_EQ(settings.GetFloat("k", 0.5), 0.5);
    settings.SetFloat("k", 6.25);
    EXPECT_EQ(settings.GetFloat("k", 0.5), 6.25);
    EXPECT_EQ(settings.GetInt("k", -1), -1);
}

TEST_F(StoredSettingsTest, MissingKeysGiveTheirDefaults) {
    StoredSettings settings(mPath);
    EXPECT_FALSE(settings.HasKey("absent"));
    // Without a second argument the defaults are 0 for integers and an empty text for strings.
    EXPECT_EQ(settings.GetInt("absent"), 0);
    EXPECT_EQ(settings.GetInt("absent", 9), 9);
    EXPECT_EQ(settings.GetFloat("absent", 1.5), 1.5);
    EXPECT_EQ(settings.GetString("absent"), "");
    EXPECT_EQ(settings.GetString("absent", "d"), "d");
}

TEST_F(StoredSettingsTest, DeletionsRemoveKeysAndLast) {
    {
        StoredSettings settings(mPath);
        settings.SetInt("MUSIC", 1);
        settings.SetInt("SOUND", 0);
        settings.SetString("GAMELANGUAGE", "en");
        EXPECT_TRUE(settings.DeleteKey("MUSIC"));
        // Deleting a key that does not exist counts as success.
        EXPECT_TRUE(settings.DeleteKey("never stored"));
        EXPECT_FALSE(settings.HasKey("MUSIC"));
        EXPECT_TRUE(settings.HasKey("SOUND"));
        EXPECT_EQ(settings.GetString("GAMELANGUAGE"), "en");
    }
    {
        StoredSettings settings(mPath);
        EXPECT_FALSE(settings.HasKey("MUSIC"));
        EXPECT_TRUE(settings.HasKey("SOUND"));
        EXPECT_TRUE(settings.DeleteAll());
        EXPECT_FALSE(settings.HasKey("SOUND"));
        EXPECT_FALSE(settings.HasKey("GAMELANGUAGE"));
        // The store must stay usable after DeleteAll. The next opening checks that both the
        // deletion and this new value reached the disk.
        settings.SetInt("after", 1);
    }
    StoredSettings settings(mPath);
    EXPECT_FALSE(settings.HasKey("SOUND"));
    EXPECT_EQ(settings.GetInt("after"), 1);
}

// ---- Durability ----

TEST_F(StoredSettingsTest, ValueSurvivesTheWriterBeingKilledRightAfterSet) {
    // Starts this same program with the variable set to mPath, which sends the child into the
    // writer branch at the top before it runs any test.
    test::ChildProcess child = test::ChildProcess::StartSelf(WRITER_VARIABLE, mPath, {});
    ASSERT_TRUE(child.Started());
    // The time limit turns a child that hangs into a failed test instead of a run that never ends.
    std::optional<int> ended = child.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(ended.has_value()) << "the writer process did not finish within 30 s";
    int status = *ended;
    // A writer that ended in the normal way could have saved its values on exit, and the test
    // would then prove nothing about Set.
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited with status " << WEXITSTATUS(status);
    ASSERT_EQ(WTERMSIG(status), SIGKILL);
    // The writer never closed its connection: its commits are still in the write-ahead log.
    EXPECT_TRUE(fs::exists(mPath + "-wal"));

    LogCapture log;
    StoredSettings settings(mPath);
    EXPECT_TRUE(settings.IsPersistent());
    EXPECT_EQ(settings.GetInt("coins"), WRITER_COINS);
    EXPECT_EQ(settings.GetString("name"), "survivor");
    EXPECT_EQ(settings.GetFloat("volume"), WRITER_VOLUME);
    // Picking up what a killed writer left behind is normal work and no damage, so nothing may be
    // reported.
    EXPECT_EQ(log.Count("stored settings"), 0u);
}

// ---- Unusable files ----

std::string MalformedDatabase(const std::string& path) {
    {
        StoredSettings settings(path);
        // 200 values of 300 bytes come to 60,000 bytes, so the table surely spreads over more than
        // the three 4096-byte pages required below. The block then closes the store before the
        // file is read.
        for (int i = 0; i < 200; ++i) settings.SetString("key" + std::to_string(i), std::string(300, 'v'));
    }
    // Smash the second page, the settings table's b-tree, leaving the header of a valid database.
    std::string bytes = ReadBytes(path);
    EXPECT_GT(bytes.size(), 3 * 4096u);
    // Pages count from 1, so the second one starts at byte 4096. Its first 64 bytes hold the page
    // header that SQLite needs to read the table, while page 1 with the file header and the schema
    // stays whole.
    for (size_t i = 4096; i < 4096 + 64; ++i) bytes[i] = '\xEE';
    return bytes;
}

struct UnusableCase {
    const char* name;
    // Returns the bytes of the unusable file. It may use the given path to build them, since the
    // test writes the result there again.
    std::string (*make)(const std::string& path);
};

// GoogleTest finds this function through the namespace of the type; without it, failures would
// show the raw bytes of the struct.
void PrintTo(const UnusableCase& unusable, std::ostream* out) { *out << unusable.name; }

class StoredSettingsUnusableTest : public StoredSettingsTest, public ::testing::WithParamInterface<UnusableCase> {};

TEST_P(StoredSettingsUnusableTest, FileIsReportedSetAsideAndReplacedByAFreshStore) {
    std::string oldBytes = GetParam().make(mPath);
    // Puts exactly the returned bytes in place, so the later comparison has a known original
    // whichever way they were made.
    WriteBytes(mPath, oldBytes);

    // Capturing begins only now, because preparing the file may itself open a store; the lines
    // counted below belong to the opening under test.
    LogCapture log;
    {
        StoredSettings settings(mPath);
        // The replacement must be a real file again, not the store in memory used for paths that
        // cannot be opened.
        EXPECT_TRUE(settings.IsPersistent());
        // Two of the three files contain a key1, which must not show up in the fresh store.
        EXPECT_FALSE(settings.HasKey("key1"));
        EXPECT_TRUE(settings.SetInt("fresh", 1));
    }

    auto aside = FilesStartingWith("settings.db.corrupt-");
    ASSERT_EQ(aside.size(), 1u);
    // Compared inside EXPECT_TRUE so that a difference does not print both files in full.
    EXPECT_TRUE(ReadBytes(aside[0]) == oldBytes) << "the set-aside file differs from the original";

    auto lines = log.Lines();
    // One single error line, which must name the database and the file it was moved to, so that
    // the old data can be found.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    EXPECT_NE(lines[0].message.find("'" + mPath + "'"), std::string::npos) << lines[0].message;
    EXPECT_NE(lines[0].message.find(aside[0].string()), std::string::npos) << lines[0].message;

    // The second opening must find a healthy store: the new value is there and no further file has
    // been set aside.
    StoredSettings reopened(mPath);
    EXPECT_EQ(reopened.GetInt("fresh"), 1);
    EXPECT_EQ(FilesStartingWith("settings.db.corrupt-").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Files, StoredSettingsUnusableTest,
                         ::testing::Values(UnusableCase{"NotSqlite",
                                                        [](const std::string&) {
                                                            std::string text;
                                                            // 400 rounds of 37 bytes make 14,800 bytes of plain
                                                            // text, so the file is neither empty nor shorter
                                                            // than a database page.
                                                            for (int i = 0; i < 400; ++i)
                                                                text += "Version=1.0.3\nthis is not a database\n";
                                                            return text;
                                                        }},
                                           UnusableCase{"Malformed", MalformedDatabase},
                                           UnusableCase{
                                               "ForeignSchema",
                                               [](const std::string& path) {
                                                   // A valid SQLite file whose table has the expected
                                                   // name but other columns. It opens without error, so
                                                   // only a look at the table's shape can tell that it
                                                   // is unusable.
                                                   SqliteDatabase db;
                                                   EXPECT_EQ(db.Open(path), 0);
                                                   EXPECT_EQ(db.Execute("CREATE TABLE settings(name TEXT, data BLOB);"
                                                                        "INSERT INTO settings VALUES('key1', x'00');"),
                                                             0);
                                                   // Closed before reading, so that everything written
                                                   // is in the file itself.
                                                   db.Close();
                                                   return ReadBytes(path);
                                               }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoredSettingsTest, UnreachableFileIsLeftAloneAndSettingsLiveInMemory) {
    // A plain file stands where the path needs a folder, so the database can be neither opened nor
    // created.
    fs::path blocker = mDir / "not-a-folder";
    WriteBytes(blocker, "plain file");
    std::string path = (blocker / "settings.db").string();

    LogCapture log;
    StoredSettings settings(path);
    // The store falls back to memory: setting and reading still work below, and only this flag and
    // the single log line show that nothing will be kept.
    EXPECT_FALSE(settings.IsPersistent());
    EXPECT_EQ(log.Count("cannot open '" + path + "'"), 1u);
    EXPECT_TRUE(settings.SetString("GAMELANGUAGE", "fr"));
    EXPECT_EQ(settings.GetString("GAMELANGUAGE"), "fr");
    // A path that cannot be reached is not a damaged database, so nothing there is moved or
    // overwritten.
    EXPECT_EQ(ReadBytes(blocker), "plain file");
}

} // namespace
} // namespace skiff::engine
