#pragma once
// The settings a connection string carries: semicolon-separated key=value
// pairs, keys case-insensitive with spaces ignored ("Data Source" and
// "datasource" are one key), values optionally quoted with ' or " (a doubled
// quote inside stands for itself, so a value may contain ';').
#include <optional>
#include <string>
#include <string_view>

namespace storage {

enum class SqliteJournalMode { Default, Delete, Truncate, Persist, Memory, Wal, Off };

struct SqliteConnectionOptions {
    std::string DataSource;          // "Data Source": the file, or ":memory:"
    bool ReadOnly = false;           // "Read Only"
    bool FailIfMissing = false;      // "FailIfMissing": do not create the file
    int BusyTimeout = 0;             // "Busy Timeout", milliseconds to wait on a lock
    std::optional<bool> ForeignKeys; // "Foreign Keys": PRAGMA foreign_keys when given
    SqliteJournalMode JournalMode = SqliteJournalMode::Default;  // "Journal Mode"

    // Throws engine::ArgumentException for a malformed string, an unknown key,
    // a bad value or a missing "Data Source".
    static SqliteConnectionOptions Parse(std::string_view connectionString);
};

// The PRAGMA keyword for a journal mode; nullptr for Default.
const char* JournalModeKeyword(SqliteJournalMode mode);

}  // namespace storage
