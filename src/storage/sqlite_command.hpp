#pragma once
// A statement text (one or more SQL statements) with its parameters, run on
// one connection.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite_value.hpp"

namespace storage {

class SqliteConnection;
class SqliteDataReader;

class SqliteCommand {
public:
    explicit SqliteCommand(std::shared_ptr<SqliteConnection> connection);

    const std::string& CommandText() const noexcept { return commandText_; }
    void SetCommandText(std::string text) { commandText_ = std::move(text); }
    // The same, into the text's existing storage (for a command run many times).
    void AssignCommandText(std::string_view text) { commandText_.assign(text); }
    const std::shared_ptr<SqliteConnection>& Connection() const noexcept { return connection_; }

    void AddParameter(std::string name, SqliteValue value);
    void ClearParameters() { parameters_.clear(); }
    // When set, the text must be exactly one statement (spaces and comments
    // may follow it); a text that goes on fails before anything runs.
    void SetSingleStatement(bool single) { single_ = single; }

    // Runs the text up to its first statement that returns columns and hands
    // back a reader positioned before that statement's first row. Throws
    // engine::SqliteException with SQLite's message when a statement fails or
    // the connection is not open.
    std::shared_ptr<SqliteDataReader> ExecuteReader();
    // The same, reusing `spare` for the result when it is a closed reader of
    // this connection that nobody else holds.
    std::shared_ptr<SqliteDataReader> ExecuteReaderInto(std::shared_ptr<SqliteDataReader> spare);
    // Runs every statement of the text; returns the rows changed.
    int ExecuteNonQuery();
    // Stops the reader of this command's last execution: the statements it has
    // not yet run are dropped and it closes. Nothing happens when it is closed.
    void Cancel() noexcept;

private:
    std::shared_ptr<SqliteConnection> connection_;
    std::string commandText_;
    std::vector<SqliteParameter> parameters_;
    bool single_ = false;
    std::weak_ptr<SqliteDataReader> lastReader_;
};

}  // namespace storage
