#pragma once
// Owning wrappers of the SQLite C API: a database connection and a prepared statement, each closed by its
// destructor, plus a scope that leaves a cached statement reset for its next use.

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace skiff::engine {

class SqliteDatabase {
public:
    SqliteDatabase() = default;
    ~SqliteDatabase();
    SqliteDatabase(SqliteDatabase&& other) noexcept;
    SqliteDatabase& operator=(SqliteDatabase&& other) noexcept;
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens (creating if needed) the database at `path` for reading and writing; returns the SQLite result
    // code. On failure the connection is closed again and ErrorText() holds SQLite's message.
    int Open(const std::string& path);
    void Close();

    bool IsOpen() const { return mDb != nullptr; }
    sqlite3* Handle() const { return mDb; }

    // Runs SQL that takes no parameters and whose rows are not needed; returns the SQLite result code.
    int Execute(const char* sql);

    std::string ErrorText() const;

private:
    sqlite3* mDb = nullptr;
    std::string mOpenError;
};

class SqliteStatement {
public:
    SqliteStatement() = default;
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Prepares `sql` on `db` for repeated use; returns the SQLite result code (the statement stays empty
    // on failure).
    int Prepare(const SqliteDatabase& db, std::string_view sql);
    void Finalize();

    bool IsPrepared() const { return mStatement != nullptr; }

    // Parameters are numbered from 1, as in SQL. Text is copied by SQLite, so the view may end after the
    // call.
    int BindInt(int index, int64_t value);
    int BindDouble(int index, double value);
    int BindText(int index, std::string_view value);

    // SQLITE_ROW while rows come, SQLITE_DONE at the end, an error code otherwise.
    int Step();
    void Reset();

    // Column access for the current row; columns are numbered from 0.
    int ColumnType(int column) const;
    int64_t ColumnInt(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

private:
    sqlite3_stmt* mStatement = nullptr;
};

// Resets a cached statement and clears its parameters when the scope ends, so that an early return or an
// exception never leaves a read transaction open on the connection.
class SqliteStatementScope {
public:
    explicit SqliteStatementScope(SqliteStatement& statement) : mStatement(statement) {}
    ~SqliteStatementScope();
    SqliteStatementScope(const SqliteStatementScope&) = delete;
    SqliteStatementScope& operator=(const SqliteStatementScope&) = delete;

    SqliteStatement& operator*() const { return mStatement; }
    SqliteStatement* operator->() const { return &mStatement; }

private:
    SqliteStatement& mStatement;
};

// True for the result codes that mean the file's content is not a readable database (not a SQLite file,
// or a damaged one), as opposed to a file that could not be reached at all.
bool IsSqliteCorruption(int resultCode);

} // namespace skiff::engine
