#include "storage/sqlite_connection.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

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

// Once per process, before SQLite starts: no memory statistics. This build of
// SQLite has no lookaside memory, so with statistics on every allocation of
// every statement (parsing one allocates dozens of times) takes a global
// mutex; nothing here reads the statistics. Left as it is when other code in
// the process started SQLite first.
void ConfigureLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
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
    for (auto& weak : readers_) {
        if (auto reader = weak.lock()) reader->Release();
    }
    readers_.clear();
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

void SqliteConnection::Track(const std::shared_ptr<SqliteDataReader>& reader) {
    // Swept only once the list has doubled since the last sweep: a script may
    // keep thousands of readers alive (Lua frees them later), and sweeping on
    // every statement would make a long run of statements quadratic.
    if (readers_.size() >= sweepAt_) {
        std::erase_if(readers_, [](const auto& weak) { return weak.expired(); });
        sweepAt_ = std::max<size_t>(kFirstSweep, readers_.size() * 2);
    }
    readers_.push_back(reader);
}

sqlite3_stmt* SqliteConnection::TakeStatement(const std::string& text) noexcept {
    for (auto& k : kept_) {
        if (k.statement && k.text == text) return std::exchange(k.statement, nullptr);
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
    // Back into its entry (most recently used last), or into a new one.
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
