#pragma once
// SQLiteHelper: one database connection for the scripts, plus builders for
// the common statements. Names and values are inserted into the statement
// text exactly as the caller wrote them (the caller quotes string literals);
// only TableExist binds its argument. Each built text must compile to exactly
// one statement; ExecuteQuery runs the caller's text, however many it holds. Every operation runs at once and hands
// back the reader of its statement, which also becomes the helper's current
// reader; earlier readers stay open until their owner closes them.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "storage/sqlite_value.hpp"

namespace storage {
class SqliteCommand;
class SqliteConnection;
class SqliteDataReader;
}  // namespace storage

namespace Script::Utility {

class SQLiteHelper {
public:
    using Reader = std::shared_ptr<storage::SqliteDataReader>;
    using Strings = std::vector<std::string>;

    // Opens the connection. A failure is written to the log, not raised: the
    // helper is built anyway and its first statement raises.
    explicit SQLiteHelper(const std::string& connectionString);
    ~SQLiteHelper();
    SQLiteHelper(const SQLiteHelper&) = delete;
    SQLiteHelper& operator=(const SQLiteHelper&) = delete;

    Reader ExecuteQuery(const std::string& queryString);
    // Cancels the current command, closes the current reader, closes the
    // connection (which closes any reader still open on it). Idempotent.
    void CloseConnection();

    Reader ReadFullTable(const std::string& tableName);
    Reader InsertValues(const std::string& tableName, const Strings& values);
    Reader UpdateValues(const std::string& tableName, const Strings& colNames, const Strings& colValues,
                        const std::string& key, const std::string& operation, const std::string& value);
    Reader DeleteValuesOR(const std::string& tableName, const Strings& colNames, const Strings& operations,
                          const Strings& colValues);
    Reader DeleteValuesAND(const std::string& tableName, const Strings& colNames, const Strings& operations,
                           const Strings& colValues);
    Reader CreateTable(const std::string& tableName, const Strings& colNames, const Strings& colTypes);
    Reader ReadTable(const std::string& tableName, const Strings& items, const Strings& colNames,
                     const Strings& operations, const Strings& colValues);
    Reader ReadTableLastItem(const std::string& tableName, const Strings& items, const std::string& key);
    bool TableExist(const std::string& tableName);

    // The connection (none after CloseConnection or when the connection
    // string was rejected), for diagnostics such as tracing.
    const std::shared_ptr<storage::SqliteConnection>& Connection() const noexcept { return dbConnection; }

private:
    // Runs the text through dbCommand. `spare` may be reused for the reader
    // (see SqliteCommand::ExecuteReaderInto). Texts built from pieces are
    // `single`: a piece that ends the statement and starts another (a value
    // such as "1'); DROP TABLE t; --") fails before anything runs.
    Reader Run(std::string_view text, std::vector<storage::SqliteParameter> parameters = {}, Reader spare = nullptr,
               bool single = true);
    Reader ReadFullTableInto(const std::string& tableName, Reader spare);
    Reader DeleteValues(const std::string& tableName, const Strings& colNames, const Strings& operations,
                        const Strings& colValues, const char* joiner);

    std::shared_ptr<storage::SqliteConnection> dbConnection;
    std::shared_ptr<storage::SqliteCommand> dbCommand;
    Reader dataReader;
    // Kept between InsertValues calls, which run in long runs: the reader of
    // the last column-count query, reused when nothing else holds it, and the
    // buffer the statement texts are built in.
    Reader columnsReader_;
    std::string text_;
};

}  // namespace Script::Utility
