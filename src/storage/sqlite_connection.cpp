#include "storage/sqlite_connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include "engine/exceptions.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_data_reader.hpp"
#include "storage/sqlite_error.hpp"
#include "storage/sqlite_memory.hpp"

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

// Once per process, before SQLite starts: no memory statistics. This build of
// SQLite has no lookaside memory, so with statistics on every allocation of
// every statement (parsing one allocates dozens of times) takes a global
// mutex; nothing here reads the statistics. Left as it is when other code in
// the process started SQLite first. Its small blocks come from free lists
// (see sqlite_memory.hpp).
void ConfigureLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        InstallSqliteMemory();
    });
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
    ConfigureLibrary();
    // No mutex of the connection's own: a connection belongs to the one
    // thread that made it (the main thread for scripts), so SQLite's
    // per-call locking would only cost time.
    int flags = (options_.ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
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
    while (SqliteDataReader* reader = liveReaders_) {
        Untrack(*reader);
        reader->Release();
    }
    FinalizeKept();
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

void SqliteConnection::Track(SqliteDataReader& reader) noexcept {
    if (reader.tracked_) return;
    reader.prevLive_ = nullptr;
    reader.nextLive_ = liveReaders_;
    if (liveReaders_) liveReaders_->prevLive_ = &reader;
    liveReaders_ = &reader;
    reader.tracked_ = true;
}

void SqliteConnection::Untrack(SqliteDataReader& reader) noexcept {
    if (!reader.tracked_) return;
    if (reader.prevLive_) reader.prevLive_->nextLive_ = reader.nextLive_;
    else liveReaders_ = reader.nextLive_;
    if (reader.nextLive_) reader.nextLive_->prevLive_ = reader.prevLive_;
    reader.prevLive_ = reader.nextLive_ = nullptr;
    reader.tracked_ = false;
}

sqlite3_stmt* SqliteConnection::TakeStatement(const std::string& text) noexcept {
    // Newest first: a query run over and over is the last entry.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        if (it->statement && it->text == text) return std::exchange(it->statement, nullptr);
    }
    return nullptr;
}

void SqliteConnection::KeepStatement(const std::string& text, sqlite3_stmt* statement) noexcept {
    // Reset at once: a query left mid-rows holds the database's read lock.
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    if (!db_) {
        sqlite3_finalize(statement);
        return;
    }
    // Back into its entry (most recently used last), or into a new one. A
    // query run over and over is already the newest entry.
    if (!kept_.empty() && !kept_.back().statement && kept_.back().text == text) {
        kept_.back().statement = statement;
        return;
    }
    auto it = std::find_if(kept_.begin(), kept_.end(), [&](const KeptStatement& k) { return k.text == text; });
    if (it != kept_.end() && it->statement) {
        sqlite3_finalize(statement);  // one kept per text is enough
        return;
    }
    try {
        KeptStatement entry = it != kept_.end() ? std::move(*it) : KeptStatement{text, nullptr};
        if (it != kept_.end()) kept_.erase(it);
        entry.statement = statement;
        if (kept_.size() >= kKeptStatements) {
            sqlite3_finalize(kept_.front().statement);  // accepts null
            kept_.erase(kept_.begin());
        }
        kept_.push_back(std::move(entry));
    } catch (...) {
        sqlite3_finalize(statement);  // out of memory: not kept
    }
}

void SqliteConnection::FinalizeKept() noexcept {
    for (auto& k : kept_) sqlite3_finalize(k.statement);
    kept_.clear();
}

}  // namespace storage
