#include "storage/sqlite_connection.hpp"

#include <sqlite3.h>

#include <algorithm>

#include "engine/exceptions.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage/sqlite_error.hpp"

namespace storage {

namespace {

// Runs a statement that the connection itself composed from validated options.
void RunPragma(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw engine::SqliteException(text, rc & 0xff);
    }
}

}  // namespace

std::shared_ptr<SqliteConnection> SqliteConnection::Create(std::string_view connectionString) {
    auto options = SqliteConnectionOptions::Parse(connectionString);
    return std::shared_ptr<SqliteConnection>(new SqliteConnection(std::string(connectionString), std::move(options)));
}

SqliteConnection::SqliteConnection(std::string connectionString, SqliteConnectionOptions options)
    : connectionString_(std::move(connectionString)), options_(std::move(options)) {}

SqliteConnection::~SqliteConnection() { Close(); }

void SqliteConnection::Open() {
    if (db_) throw engine::InvalidOperationException("The connection is already open");
    int flags = options_.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    if (!options_.ReadOnly && !options_.FailIfMissing) flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(options_.DataSource.c_str(), &db, flags, nullptr);
    try {
        if (rc != SQLITE_OK) ThrowSqliteError(db, rc);
        if (options_.BusyTimeout > 0) sqlite3_busy_timeout(db, options_.BusyTimeout);
        if (options_.ForeignKeys) RunPragma(db, *options_.ForeignKeys ? "PRAGMA foreign_keys = ON" : "PRAGMA foreign_keys = OFF");
        if (const char* mode = JournalModeKeyword(options_.JournalMode)) RunPragma(db, std::string("PRAGMA journal_mode = ") + mode);
    } catch (const engine::SqliteException& e) {
        openError_ = e.what();
        openErrorCode_ = e.ErrorCode();
        sqlite3_close_v2(db);  // accepts null
        throw;
    }
    db_ = db;
    openError_.clear();
    openErrorCode_ = 0;
}

void SqliteConnection::Close() noexcept {
    for (auto& weak : readers_) {
        if (auto reader = weak.lock()) reader->Release();
    }
    readers_.clear();
    if (db_) {
        // Every statement was finalised above, so this closes at once.
        sqlite3_close_v2(db_);
        db_ = nullptr;
    }
}

std::shared_ptr<SqliteCommand> SqliteConnection::CreateCommand() {
    return std::make_shared<SqliteCommand>(shared_from_this());
}

sqlite3* SqliteConnection::RequireOpen() const {
    if (db_) return db_;
    if (!openError_.empty()) throw engine::SqliteException("The connection is not open: " + openError_, openErrorCode_);
    throw engine::SqliteException("The connection is not open", SQLITE_MISUSE);
}

void SqliteConnection::Track(const std::shared_ptr<SqliteDataReader>& reader) {
    std::erase_if(readers_, [](const auto& weak) { return weak.expired(); });
    readers_.push_back(reader);
}

}  // namespace storage
