// Stored settings on SQLite: one table of key → value, where the value keeps SQLite's own type (integer,
// real or text), so a Get of another type can answer with its default.
#include "engine/io/StoredSettings.h"

#include "engine/base/Assert.h"
#include "engine/io/Log.h"

#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <limits>

namespace skiff::engine {

namespace {

namespace fs = std::filesystem;

// The journal set-up. WAL with synchronous=FULL: a commit appends the changed pages to the write-ahead log
// with one write and one fsync, and the call returns only after both. The write alone already puts the
// data in the operating system's hands, which is what survives the process being killed; the fsync keeps
// the value across a power cut too. Writes are rare (a switch flipped, a version recorded), so the fsync
// costs nothing that matters, and WAL keeps readers from ever waiting on a writer. A rollback journal
// would need several fsyncs per commit for the same guarantee.
constexpr const char* JOURNAL_SETUP = "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;";

// Value has no declared type, so SQLite stores each value with the type it was bound with. SQLite binds a
// NaN double as NULL, so a NULL value reads back as a NaN float.
constexpr const char* SCHEMA =
    "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID;";

constexpr std::string_view SELECT_SQL = "SELECT value FROM settings WHERE key = ?1";
constexpr std::string_view UPSERT_SQL = "INSERT OR REPLACE INTO settings(key, value) VALUES (?1, ?2)";
constexpr std::string_view DELETE_SQL = "DELETE FROM settings WHERE key = ?1";
constexpr std::string_view DELETE_ALL_SQL = "DELETE FROM settings";

// How long a call waits for another connection (another process with the same file) to finish its write.
constexpr int BUSY_TIMEOUT_MS = 2000;

// The files SQLite may keep beside a database; they belong to its content and move with it.
constexpr const char* SIDE_FILE_SUFFIXES[] = {"-wal", "-shm", "-journal"};

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &parts);
    return text;
}

// SQLite's check reports over several lines; a log line keeps to one, and to a readable length.
std::string OneLine(std::string text) {
    constexpr size_t LIMIT = 300;
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    if (text.size() > LIMIT) text = text.substr(0, LIMIT) + "...";
    return text;
}

} // namespace

// ---- Opening ----

StoredSettings::StoredSettings(std::string path) : mPath(std::move(path)) {
    std::error_code ignored;
    if (auto parent = fs::path(mPath).parent_path(); !parent.empty()) fs::create_directories(parent, ignored);

    std::string problem;
    OpenOutcome outcome = OpenFile(mPath, problem);
    if (outcome == OpenOutcome::Unusable) {
        if (!SetAside(problem)) {
            OpenInMemory();
            return;
        }
        outcome = OpenFile(mPath, problem);
    }
    if (outcome == OpenOutcome::Ready) {
        mPersistent = true;
        return;
    }
    Log::Error("stored settings: cannot open '" + mPath + "' (" + problem +
               "); settings are kept in memory for this run");
    OpenInMemory();
}

StoredSettings::~StoredSettings() { CloseAll(); }

StoredSettings::OpenOutcome StoredSettings::OpenFile(const std::string& file, std::string& problem) {
    CloseAll();
    auto failed = [&](int resultCode, const char* step) {
        problem = std::string(step) + ": " + mDb.ErrorText();
        CloseAll();
        return IsSqliteCorruption(resultCode) ? OpenOutcome::Unusable : OpenOutcome::Unreachable;
    };

    int rc = mDb.Open(file);
    if (rc != SQLITE_OK) return failed(rc, "open");
    sqlite3_busy_timeout(mDb.Handle(), BUSY_TIMEOUT_MS);

    // SQLite opens any file lazily; the first read of its pages tells whether it is a database at all, and
    // the check finds damaged pages before a Get could return a wrong value from them. The store is a
    // handful of small rows, so checking at every launch is cheap.
    {
        SqliteStatement check;
        rc = check.Prepare(mDb, "PRAGMA quick_check");
        if (rc != SQLITE_OK) return failed(rc, "check");
        rc = check.Step();
        if (rc == SQLITE_ROW) {
            if (std::string verdict = check.ColumnText(0); verdict != "ok") {
                problem = "damaged: " + OneLine(verdict);
                check.Finalize();
                CloseAll();
                return OpenOutcome::Unusable;
            }
        } else if (rc != SQLITE_DONE) {
            return failed(rc, "check");
        }
    }

    // The schema comes before the journal set-up, which rewrites the file header: a file that turns out
    // to be someone else's database must be set aside exactly as it was found.
    rc = PrepareSchema();
    if (rc != SQLITE_OK) {
        // A database whose settings table has another shape (another program's file at this path) cannot
        // be used either, but is kept for whoever owns it.
        bool foreign = (rc & 0xff) == SQLITE_ERROR;
        OpenOutcome outcome = failed(rc, "schema");
        return foreign ? OpenOutcome::Unusable : outcome;
    }
    rc = mDb.Execute(JOURNAL_SETUP);
    if (rc != SQLITE_OK) return failed(rc, "journal set-up");
    return OpenOutcome::Ready;
}

int StoredSettings::PrepareSchema() {
    if (int rc = mDb.Execute(SCHEMA); rc != SQLITE_OK) return rc;
    if (int rc = mSelect.Prepare(mDb, SELECT_SQL); rc != SQLITE_OK) return rc;
    if (int rc = mUpsert.Prepare(mDb, UPSERT_SQL); rc != SQLITE_OK) return rc;
    if (int rc = mDelete.Prepare(mDb, DELETE_SQL); rc != SQLITE_OK) return rc;
    return mDeleteAll.Prepare(mDb, DELETE_ALL_SQL);
}

// Moves the unusable file (and SQLite's side files) to "<path>.corrupt-<UTC time>", so that nothing of it
// is lost and a fresh store can take its place. Returns false, leaving the file where it is, when it
// cannot be moved.
bool StoredSettings::SetAside(const std::string& problem) {
    CloseAll();
    const std::string base = mPath + ".corrupt-" + UtcStamp();
    std::string aside = base;
    std::error_code error;
    for (int attempt = 2; fs::exists(aside, error) && attempt < 1000; ++attempt)
        aside = base + "-" + std::to_string(attempt);

    fs::rename(mPath, aside, error);
    if (error) {
        Log::Error("stored settings: '" + mPath + "' is not a usable settings database (" + problem +
                   ") and could not be moved aside (" + error.message() + "); settings are kept in memory " +
                   "for this run");
        return false;
    }
    // A write-ahead log left at the old name would be replayed into the fresh store, so it goes with the
    // database it belongs to.
    for (const char* suffix : SIDE_FILE_SUFFIXES) {
        std::string side = mPath + suffix;
        if (!fs::exists(side, error)) continue;
        fs::rename(side, aside + suffix, error);
        if (error) {
            Log::Error("stored settings: '" + mPath + "' is not a usable settings database (" + problem +
                       "); it was moved to '" + aside + "' but its side file '" + side + "' could not be (" +
                       error.message() + "); settings are kept in memory for this run");
            return false;
        }
    }
    Log::Error("stored settings: '" + mPath + "' is not a usable settings database (" + problem + "); moved it to '" +
               aside + "' and started a new store");
    return true;
}

void StoredSettings::OpenInMemory() {
    CloseAll();
    mPersistent = false;
    int rc = mDb.Open(":memory:");
    SKIFF_ASSERT(rc == SQLITE_OK);
    rc = PrepareSchema();
    SKIFF_ASSERT(rc == SQLITE_OK);
}

void StoredSettings::CloseAll() {
    mSelect.Finalize();
    mUpsert.Finalize();
    mDelete.Finalize();
    mDeleteAll.Finalize();
    mDb.Close();
}

// ---- Reads ----

StoredSettings::ValueType StoredSettings::Find(std::string_view key) const {
    int rc = mSelect.BindText(1, key);
    if (rc == SQLITE_OK) rc = mSelect.Step();
    if (rc == SQLITE_DONE) return ValueType::Missing;
    if (rc != SQLITE_ROW) {
        ReportFailure("read", key, rc);
        return ValueType::Missing;
    }
    switch (mSelect.ColumnType(0)) {
    case SQLITE_INTEGER: return ValueType::Int;
    case SQLITE_FLOAT:
    case SQLITE_NULL: return ValueType::Float;
    case SQLITE_TEXT: return ValueType::Text;
    default: return ValueType::Other;
    }
}

bool StoredSettings::HasKey(std::string_view key) const {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mSelect);
    return Find(key) != ValueType::Missing;
}

int64_t StoredSettings::GetInt(std::string_view key, int64_t defaultValue) const {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mSelect);
    return Find(key) == ValueType::Int ? mSelect.ColumnInt(0) : defaultValue;
}

double StoredSettings::GetFloat(std::string_view key, double defaultValue) const {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mSelect);
    if (Find(key) != ValueType::Float) return defaultValue;
    if (mSelect.ColumnType(0) == SQLITE_NULL) return std::numeric_limits<double>::quiet_NaN();
    return mSelect.ColumnDouble(0);
}

std::string StoredSettings::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mSelect);
    return Find(key) == ValueType::Text ? mSelect.ColumnText(0) : std::string(defaultValue);
}

// ---- Writes ----

// Outside an explicit transaction every statement is its own transaction: when Step returns SQLITE_DONE,
// the change is committed (and, with the journal set-up above, synced).
bool StoredSettings::Commit(SqliteStatement& statement, std::string_view operation, std::string_view key) {
    int rc = statement.Step();
    if (rc != SQLITE_DONE) {
        ReportFailure(operation, key, rc);
        return false;
    }
    return true;
}

template <typename BindValue>
bool StoredSettings::Write(std::string_view key, BindValue bindValue) {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mUpsert);
    int rc = mUpsert.BindText(1, key);
    if (rc == SQLITE_OK) rc = bindValue(mUpsert);
    if (rc != SQLITE_OK) {
        ReportFailure("write", key, rc);
        return false;
    }
    return Commit(mUpsert, "write", key);
}

bool StoredSettings::SetInt(std::string_view key, int64_t value) {
    return Write(key, [value](SqliteStatement& upsert) { return upsert.BindInt(2, value); });
}

bool StoredSettings::SetFloat(std::string_view key, double value) {
    return Write(key, [value](SqliteStatement& upsert) { return upsert.BindDouble(2, value); });
}

bool StoredSettings::SetString(std::string_view key, std::string_view value) {
    return Write(key, [value](SqliteStatement& upsert) { return upsert.BindText(2, value); });
}

bool StoredSettings::DeleteKey(std::string_view key) {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mDelete);
    if (int rc = mDelete.BindText(1, key); rc != SQLITE_OK) {
        ReportFailure("delete", key, rc);
        return false;
    }
    return Commit(mDelete, "delete", key);
}

bool StoredSettings::DeleteAll() {
    std::lock_guard lock(mMutex);
    SqliteStatementScope scope(mDeleteAll);
    return Commit(mDeleteAll, "delete", "every key");
}

void StoredSettings::ReportFailure(std::string_view operation, std::string_view key, int resultCode) const {
    std::string message = "stored settings: cannot ";
    message.append(operation).append(" '").append(key).append("' in '").append(mPath).append("': ");
    message.append(mDb.IsOpen() ? sqlite3_errmsg(mDb.Handle()) : sqlite3_errstr(resultCode));
    Log::Error(message);
}

} // namespace skiff::engine
