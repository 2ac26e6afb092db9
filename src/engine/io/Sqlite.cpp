// Owning wrappers of the SQLite C API.
#include "engine/io/Sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace skiff::engine {

// ---- Database ----

SqliteDatabase::~SqliteDatabase() { Close(); }

// The source is left with a null handle, so its destructor closes nothing.
SqliteDatabase::SqliteDatabase(SqliteDatabase&& other) noexcept
    : mDb(std::exchange(other.mDb, nullptr)), mOpenError(std::move(other.mOpenError)) {}

SqliteDatabase& SqliteDatabase::operator=(SqliteDatabase&& other) noexcept {
    if (this != &other) {
        // The connection held so far is closed first, or its handle would be lost when
        // overwritten.
        Close();
        mDb = std::exchange(other.mDb, nullptr);
        mOpenError = std::move(other.mOpenError);
    }
    return *this;
}

// Closes any connection already open, even if the new one then fails. A missing file is created,
// and the return value is an SQLite result code.
int SqliteDatabase::Open(const std::string& path) {
    Close();
    mOpenError.clear();
    // The connection is used by one thread at a time (callers hold their own lock), so SQLite's own
    // connection mutex is not needed.
    int rc =
        sqlite3_open_v2(path.c_str(), &mDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even on failure, and the error text belongs to
        // it, so the text is copied before Close releases it. With no connection at all, the text
        // comes from the code alone.
        mOpenError = mDb != nullptr ? sqlite3_errmsg(mDb) : sqlite3_errstr(rc);
        Close();
        return rc;
    }
    // From here on calls return extended codes, so comparing one with a primary code needs the
    // mask that IsSqliteCorruption applies.
    sqlite3_extended_result_codes(mDb, 1);
    return SQLITE_OK;
}

void SqliteDatabase::Close() {
    if (mDb != nullptr) {
        // Every statement is owned by a SqliteStatement that its owner finalises first; close_v2 still
        // defers the close safely should one outlive the connection.
        sqlite3_close_v2(mDb);
        mDb = nullptr;
    }
}

// The text may hold several statements separated by semicolons; the first error stops the run.
// Rows are discarded, and the error's text is read through ErrorText.
int SqliteDatabase::Execute(const char* sql) {
    if (mDb == nullptr) return SQLITE_MISUSE;
    return sqlite3_exec(mDb, sql, nullptr, nullptr, nullptr);
}

// After a failed Open there is no connection to ask, so the text saved by Open is returned.
std::string SqliteDatabase::ErrorText() const {
    if (mDb == nullptr) return mOpenError.empty() ? "database is not open" : mOpenError;
    return sqlite3_errmsg(mDb);
}

// ---- Statement ----

SqliteStatement::~SqliteStatement() { Finalize(); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : mStatement(std::exchange(other.mStatement, nullptr)) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        Finalize();
        mStatement = std::exchange(other.mStatement, nullptr);
    }
    return *this;
}

// Any earlier statement is finalised first. Only the first statement in the text is compiled, and
// the persistent flag tells SQLite that it will be kept for reuse.
int SqliteStatement::Prepare(const SqliteDatabase& db, std::string_view sql) {
    Finalize();
    if (!db.IsOpen()) return SQLITE_MISUSE;
    return sqlite3_prepare_v3(db.Handle(), sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                              &mStatement, nullptr);
}

void SqliteStatement::Finalize() {
    if (mStatement != nullptr) {
        sqlite3_finalize(mStatement);
        mStatement = nullptr;
    }
}

// Parameters are numbered from 1, while the columns read below are numbered from 0.
int SqliteStatement::BindInt(int index, int64_t value) {
    return sqlite3_bind_int64(mStatement, index, static_cast<sqlite3_int64>(value));
}

int SqliteStatement::BindDouble(int index, double value) { return sqlite3_bind_double(mStatement, index, value); }

int SqliteStatement::BindText(int index, std::string_view value) {
    // SQLite takes a null pointer as SQL NULL, so an empty view is bound from a valid empty string.
    const char* data = value.empty() ? "" : value.data();
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end right
    // after it.
    return sqlite3_bind_text64(mStatement, index, data, value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

int SqliteStatement::Step() { return sqlite3_step(mStatement); }

// Resetting alone keeps the bound values, so they are cleared too; otherwise a parameter skipped
// in the next use would carry the old value.
void SqliteStatement::Reset() {
    if (mStatement == nullptr) return;
    sqlite3_reset(mStatement);
    sqlite3_clear_bindings(mStatement);
}

int SqliteStatement::ColumnType(int column) const { return sqlite3_column_type(mStatement, column); }

int64_t SqliteStatement::ColumnInt(int column) const { return sqlite3_column_int64(mStatement, column); }

double SqliteStatement::ColumnDouble(int column) const { return sqlite3_column_double(mStatement, column); }

std::string SqliteStatement::ColumnText(int column) const {
    // The text is asked for before the size, as this call may convert the value to UTF-8 and so
    // change its length. SQL NULL comes back as an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(mStatement, column));
    int size = sqlite3_column_bytes(mStatement, column);
    return text != nullptr ? std::string(text, static_cast<size_t>(size)) : std::string();
}

// Runs on every way out of the scope, so a statement left in the middle of its rows does not hold
// its read open.
SqliteStatementScope::~SqliteStatementScope() { mStatement.Reset(); }

bool IsSqliteCorruption(int resultCode) {
    // The low byte of an extended code is the primary one: SQLITE_CORRUPT_INDEX, 779, gives 11,
    // which is SQLITE_CORRUPT.
    int primary = resultCode & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

} // namespace skiff::engine
