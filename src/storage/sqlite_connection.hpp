#pragma once
// One connection to a SQLite database, made from a connection string (see
// SqliteConnectionOptions). Created closed; Open() opens the file and applies
// the options. Close() closes every reader still open on it, then the
// database; it is idempotent and the connection may be opened again.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite_connection_options.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace storage {

class SqliteCommand;
class SqliteDataReader;

class SqliteConnection : public std::enable_shared_from_this<SqliteConnection> {
public:
    // Parses the string; throws engine::ArgumentException when it is malformed.
    static std::shared_ptr<SqliteConnection> Create(std::string_view connectionString);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    // Throws engine::SqliteException when SQLite cannot open the file or an
    // option cannot be applied (the connection then stays closed), and
    // engine::InvalidOperationException when it is already open.
    void Open();
    void Close() noexcept;
    bool IsOpen() const noexcept { return db_ != nullptr; }

    const std::string& ConnectionString() const noexcept { return connectionString_; }
    const SqliteConnectionOptions& Options() const noexcept { return options_; }
    std::shared_ptr<SqliteCommand> CreateCommand();

    // The SQLite handle, for diagnostics such as tracing; null when closed.
    sqlite3* NativeHandle() const noexcept { return db_; }

private:
    friend class SqliteDataReader;
    SqliteConnection(std::string connectionString, SqliteConnectionOptions options);

    // The handle, or engine::SqliteException saying why there is none.
    sqlite3* RequireOpen() const;
    // Readers link themselves in while they exist (see SqliteDataReader), so
    // Close can reach them; a reader unlinks itself when destroyed.
    void Track(SqliteDataReader& reader) noexcept;
    void Untrack(SqliteDataReader& reader) noexcept;

    // Prepared queries kept for reuse by their whole text, so a script that
    // runs the same query again (InsertValues runs its column-count query
    // before every insert) skips SQLite's parser; SQLite prepares a kept
    // statement again by itself when the schema changed. Take hands one over
    // (null when none is kept); Keep resets it and keeps it, the oldest
    // beyond kKeptStatements being finalised.
    sqlite3_stmt* TakeStatement(const std::string& text) noexcept;
    void KeepStatement(const std::string& text, sqlite3_stmt* statement) noexcept;
    void FinalizeKept() noexcept;

    std::string connectionString_;
    SqliteConnectionOptions options_;
    sqlite3* db_ = nullptr;
    std::string openError_;  // why the last Open failed, repeated by later statements
    int openErrorCode_ = 0;
    // The readers alive on this connection, newest first. An intrusive list:
    // a script may keep thousands of spent readers until Lua collects them,
    // and a list of weak references would keep each one's memory until swept.
    SqliteDataReader* liveReaders_ = nullptr;
    struct KeptStatement {
        std::string text;
        sqlite3_stmt* statement;  // null while handed out: the entry keeps its text for the return
    };
    static constexpr size_t kKeptStatements = 16;
    std::vector<KeptStatement> kept_;  // least recently kept first
};

}  // namespace storage
