#pragma once
// A forward-only reader over the rows of a command's statements.
//
// The command runs its statements in order until one returns columns; the
// reader then walks that statement's rows with Read(). Statements after it run
// when NextResult() moves to them or Close() is called (a reader dropped
// without Close, or closed by its connection or Cancel, leaves them unrun).
// Every statement is prepared only when its turn comes, so a later statement
// may use a table an earlier one created.
//
// Errors: SQLite failures are engine::SqliteException; any member but Close,
// IsClosed and RecordsAffected on a closed reader, and column access without a
// current row, are engine::InvalidOperationException; an ordinal or name that
// names no column is engine::ArgumentOutOfRangeException; a typed getter on
// NULL, or a value outside the type's range, is engine::InvalidCastException.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite_value.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace storage {

class SqliteConnection;

class SqliteDataReader {
public:
    ~SqliteDataReader();
    SqliteDataReader(const SqliteDataReader&) = delete;
    SqliteDataReader& operator=(const SqliteDataReader&) = delete;

    // Moves to the next row; false once the rows are exhausted.
    bool Read();
    // Moves to the next statement that returns columns, running the ones
    // between; false when there is none.
    bool NextResult();

    int FieldCount() const;
    std::string GetName(int ordinal) const;
    int GetOrdinal(std::string_view name) const;  // exact match first, then case-insensitive
    SqliteValue GetValue(int ordinal) const;
    std::string GetString(int ordinal) const;
    std::int32_t GetInt32(int ordinal) const;
    std::int64_t GetInt64(int ordinal) const;
    double GetDouble(int ordinal) const;
    bool GetBoolean(int ordinal) const;
    bool IsDBNull(int ordinal) const;
    // Whether the current statement returned at least one row.
    bool HasRows() const;
    // Rows inserted, updated or deleted by the statements run so far; -1 when
    // only queries ran.
    int RecordsAffected() const noexcept { return recordsAffected_; }

    void Close();
    bool IsClosed() const noexcept { return closed_; }

private:
    friend class SqliteCommand;
    friend class SqliteConnection;
    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using StatementPtr = std::unique_ptr<sqlite3_stmt, Finalizer>;

    SqliteDataReader(std::shared_ptr<SqliteConnection> connection, std::string text, std::vector<SqliteParameter> parameters);
    // A new reader for the text, or `spare` run again when it is a closed
    // reader of the same connection that nobody else holds (no allocation).
    static std::shared_ptr<SqliteDataReader> Execute(const std::shared_ptr<SqliteConnection>& connection,
                                                     const std::string& text,
                                                     const std::vector<SqliteParameter>& parameters,
                                                     std::shared_ptr<SqliteDataReader> spare = nullptr,
                                                     bool singleStatement = false);

    // Runs statements from the current offset until one returns columns. The
    // first run reads the command's text in place (`source`); the reader
    // copies it only when statements are left to read or run.
    bool Advance(const std::string* source = nullptr);
    bool RunUntilColumns(sqlite3* db, const std::string& text);
    void FirstRun(const std::string& text);
    void Bind(sqlite3_stmt* statement) const;
    // Fails, before anything runs, when more than spaces, comments or empty
    // statements follow the first statement (texts built from pieces).
    static void RequireNothingAfter(sqlite3* db, const char* tail, const char* end);
    // Closes without running the remaining statements (connection close, Cancel).
    void Release() noexcept;
    // Lets go of statement_: back to the connection's kept statements when it
    // is a whole-text query, else finalised.
    void DropStatement() noexcept;
    void ForgetText() noexcept;
    void RequireOpen(const char* member) const;
    sqlite3_stmt* RequireRow(const char* member, int ordinal) const;
    sqlite3_stmt* RequireColumn(const char* member, int ordinal) const;
    sqlite3_stmt* RequireValue(const char* member, int ordinal) const;  // a row and not NULL

    std::shared_ptr<SqliteConnection> connection_;
    std::string text_;
    size_t offset_ = 0;  // start of the statements not yet prepared
    std::vector<SqliteParameter> parameters_;
    StatementPtr statement_;  // the statement whose rows are being read
    bool reusable_ = false;   // statement_ is the whole text, so the connection may keep it
    bool firstRowPending_ = false;  // its first row was stepped to while running it
    bool onRow_ = false;
    bool exhausted_ = false;
    bool hasRows_ = false;
    bool closed_ = false;
    bool single_ = false;  // the text must be one statement
    int recordsAffected_ = -1;
    // The connection's list of live readers (SqliteConnection::Track).
    SqliteDataReader* prevLive_ = nullptr;
    SqliteDataReader* nextLive_ = nullptr;
    bool tracked_ = false;
};

}  // namespace storage
