#pragma once
// Stored settings: the persistent key/value store (integers, floats and texts) kept across launches, in a
// SQLite file of its own. The host keeps it at <persistent data dir>/settings.db.

#include "engine/io/Sqlite.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace skiff::engine {

// Every value has the type of the Set call that wrote it. A Get of another type returns its default, as a
// Get of a missing key does (GetInt of a text value is the default, not the text parsed); HasKey is true
// whatever the type. A Set replaces the value and its type.
//
// Durability: each Set and Delete is its own committed transaction before it returns, so the value survives
// the process being killed right after the call (and, with synchronous=FULL, a power cut as well).
//
// Failures never throw. A file that is not a usable settings database is logged as an error, renamed to
// "<path>.corrupt-<UTC time>" (never emptied in place) and replaced by a fresh store. A file that cannot be
// opened at all (missing permission, a folder in the way) is logged and left alone; the settings then live
// in memory for this run only (IsPersistent() is false). A read that fails logs and returns its default;
// a write that fails logs and returns false.
//
// All operations may be called from any thread; they are serialised by one lock.
class StoredSettings {
public:
    explicit StoredSettings(std::string path);
    ~StoredSettings();
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    const std::string& Path() const { return mPath; }
    bool IsPersistent() const { return mPersistent; }

    bool HasKey(std::string_view key) const;
    int64_t GetInt(std::string_view key, int64_t defaultValue = 0) const;
    double GetFloat(std::string_view key, double defaultValue = 0.0) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    // Each returns true once the change is committed to the file.
    bool SetInt(std::string_view key, int64_t value);
    bool SetFloat(std::string_view key, double value);
    bool SetString(std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

private:
    enum class ValueType { Missing, Int, Float, Text, Other };
    enum class OpenOutcome { Ready, Unusable, Unreachable };

    OpenOutcome OpenFile(const std::string& file, std::string& problem);
    int PrepareSchema();
    bool SetAside(const std::string& problem);
    void OpenInMemory();
    void CloseAll();
    // Steps mSelect onto the key's row (when present) and returns the stored value's type; the caller
    // holds the lock and a scope that resets mSelect.
    ValueType Find(std::string_view key) const;
    template <typename BindValue>
    bool Write(std::string_view key, BindValue bindValue);
    bool Commit(SqliteStatement& statement, std::string_view operation, std::string_view key);
    void ReportFailure(std::string_view operation, std::string_view key, int resultCode) const;

    std::string mPath;
    bool mPersistent = false;
    mutable std::mutex mMutex;
    SqliteDatabase mDb;
    // Declared after the connection, so that they are finalised before it closes.
    mutable SqliteStatement mSelect;
    SqliteStatement mUpsert;
    SqliteStatement mDelete;
    SqliteStatement mDeleteAll;
};

} // namespace skiff::engine
