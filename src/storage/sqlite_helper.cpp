/*
 * Builds SQL text from table names, column names and value strings, and runs it over one
 * connection. Each operation checks its arrays, joins the pieces and ends in Run, which reloads
 * the single shared command and leaves the newest reader in dataReader as well as returning it.
 * Apart from the table name bound in TableExist, the pieces enter the SQL exactly as given, so a
 * text value has to arrive with its own quotes. CloseConnection drops the command, readers and
 * connection, after which Run throws.
 */
#include "storage/sqlite_helper.hpp"

#include <sqlite3.h>

#include <string_view>
#include <utility>

#include "engine/debug.hpp"
#include "engine/exceptions.hpp"
#include "storage/sqlite_command.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_data_reader.hpp"

namespace Script::Utility {

namespace {

using Strings = SQLiteHelper::Strings;

constexpr const char* kDeleteLengthMessage =
    "colNames.Length!=colValues.Length || operations.Length!=colNames.Length || operations.Length!=colValues.Length";

std::string Join(const Strings& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

// The statement needs element 0 of these arrays.
void RequireFirst(const Strings& array, const char* name) {
    // Without this an empty list would produce a statement with nothing after SET, WHERE or
    // SELECT.
    if (array.empty()) throw engine::ArgumentOutOfRangeException(std::string(name) + " is empty");
}

// Arrays read in step with another one must be at least as long.
void RequireAsLong(const Strings& array, const char* name, const Strings& leader, const char* leaderName) {
    // Only a shorter array is refused; extra elements at the end are never read.
    if (array.size() < leader.size()) {
        throw engine::ArgumentOutOfRangeException(std::string(name) + " has " + std::to_string(array.size()) +
                                                  " elements, fewer than the " + std::to_string(leader.size()) +
                                                  " of " + leaderName);
    }
}

}  // namespace

// Failures are logged and not thrown, so construction succeeds either way. A rejected connection
// string leaves dbConnection null, which Run reports; a failed Open leaves it set but not opened.
SQLiteHelper::SQLiteHelper(const std::string& connectionString) {
    try {
        dbConnection = storage::SqliteConnection::Create(connectionString);
        dbConnection->Open();
    } catch (const std::exception& e) {
        engine::Debug::Log(e.what());
    }
}

// Unlike CloseConnection, this does not call Close on dataReader, so statements it has left are
// not run from here.
SQLiteHelper::~SQLiteHelper() = default;

SQLiteHelper::Reader SQLiteHelper::Run(std::string_view text, std::vector<storage::SqliteParameter> parameters,
                                       Reader spare, bool single) {
    if (!dbConnection) {
        throw engine::SqliteException("There is no connection: it was closed or its connection string was rejected", SQLITE_MISUSE);
    }
    // One command object serves every statement: each run gives it its own
    // text and parameters, as a new command would have, without allocating one.
    if (!dbCommand) dbCommand = dbConnection->CreateCommand();
    dbCommand->AssignCommandText(text);
    dbCommand->ClearParameters();
    dbCommand->SetSingleStatement(single);
    for (auto& p : parameters) dbCommand->AddParameter(std::move(p.Name), std::move(p.Value));
    // Assigned only once the run has succeeded; if it throws, dataReader still holds the previous
    // result.
    dataReader = dbCommand->ExecuteReaderInto(std::move(spare));
    return dataReader;
}

SQLiteHelper::Reader SQLiteHelper::ExecuteQuery(const std::string& queryString) {
    // Passing false lets the text hold several statements, which the reader runs as it advances.
    return Run(queryString, {}, nullptr, /*single=*/false);  // the caller's SQL, as written
}

void SQLiteHelper::CloseConnection() {
    if (dbCommand) {
        // Cancel closes the command's own reader without running its remaining statements, so the
        // Close below then returns at once for that reader. The order decides whether those
        // statements run.
        dbCommand->Cancel();
        dbCommand.reset();
    }
    std::exception_ptr failure;
    if (dataReader) {
        // A reader of another command may still have statements to run; the
        // connection is closed whatever they do.
        try {
            dataReader->Close();
        } catch (...) {
            // Held back until the connection is closed and the pointers are reset, then rethrown
            // at the end.
            failure = std::current_exception();
        }
        dataReader.reset();
    }
    if (dbConnection) {
        dbConnection->Close();
        dbConnection.reset();
    }
    columnsReader_.reset();  // closed with the connection
    if (failure) std::rethrow_exception(failure);
}

SQLiteHelper::Reader SQLiteHelper::ReadFullTable(const std::string& tableName) { return ReadFullTableInto(tableName, nullptr); }

SQLiteHelper::Reader SQLiteHelper::ReadFullTableInto(const std::string& tableName, Reader spare) {
    text_.assign("SELECT * FROM ").append(tableName);
    return Run(text_, {}, std::move(spare));
}

SQLiteHelper::Reader SQLiteHelper::InsertValues(const std::string& tableName, const Strings& values) {
    // Runs a SELECT just to learn how many columns the table has, offering the reader kept from
    // the previous insert for reuse.
    auto columns = ReadFullTableInto(tableName, std::move(columnsReader_));
    const int fieldCount = columns->FieldCount();
    // Closed at once: it only told the column count, and an open reader would
    // keep the table's read lock while the insert runs.
    columns->Close();
    // dataReader still shares this reader until the final Run replaces it. That matters for the
    // next insert, since a reader is recycled only when nobody else holds it.
    columnsReader_ = std::move(columns);
    if (static_cast<int>(values.size()) != fieldCount) throw engine::SqliteException("values.Length!=fieldCount", SQLITE_ERROR);
    // For table t and values 1 and 'a' the text becomes "INSERT INTO t VALUES (1, 'a' )". Values
    // go in column order because no column names are listed.
    text_.assign("INSERT INTO ").append(tableName).append(" VALUES (");
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0) text_.append(", ");
        text_.append(values[i]);
    }
    text_.append(" )");
    return Run(text_);
}

SQLiteHelper::Reader SQLiteHelper::UpdateValues(const std::string& tableName, const Strings& colNames,
                                                const Strings& colValues, const std::string& key,
                                                const std::string& operation, const std::string& value) {
    // Two empty arrays pass this comparison, which is why the check for a first element follows
    // it.
    if (colNames.size() != colValues.size()) throw engine::SqliteException("colNames.Length!=colValues.Length", SQLITE_ERROR);
    RequireFirst(colNames, "colNames");
    std::string text = "UPDATE " + tableName + " SET ";
    for (size_t k = 0; k < colNames.size(); ++k) {
        if (k > 0) text += ", ";
        text += colNames[k] + "=" + colValues[k];
    }
    // The three parts are joined without spaces, giving "UPDATE t SET a=1, b=2 WHERE id=3"; an
    // operator that is a word, such as LIKE, must bring its own spaces.
    text += " WHERE " + key + operation + value;
    return Run(std::move(text));
}

// Shared by the OR and AND forms, which differ only in the joiner; it carries its own spaces, as
// in "DELETE FROM t WHERE a=1 OR b>2". An empty condition list is refused, so this never builds a
// delete without a condition.
SQLiteHelper::Reader SQLiteHelper::DeleteValues(const std::string& tableName, const Strings& colNames,
                                                const Strings& operations, const Strings& colValues, const char* joiner) {
    if (colNames.size() != colValues.size() || operations.size() != colNames.size() || operations.size() != colValues.size()) {
        throw engine::SqliteException(kDeleteLengthMessage, SQLITE_ERROR);
    }
    RequireFirst(colNames, "colNames");
    std::string text = "DELETE FROM " + tableName + " WHERE ";
    for (size_t k = 0; k < colNames.size(); ++k) {
        if (k > 0) text += joiner;
        text += colNames[k] + operations[k] + colValues[k];
    }
    return Run(std::move(text));
}

SQLiteHelper::Reader SQLiteHelper::DeleteValuesOR(const std::string& tableName, const Strings& colNames,
                                                  const Strings& operations, const Strings& colValues) {
    return DeleteValues(tableName, colNames, operations, colValues, " OR ");
}

SQLiteHelper::Reader SQLiteHelper::DeleteValuesAND(const std::string& tableName, const Strings& colNames,
                                                   const Strings& operations, const Strings& colValues) {
    return DeleteValues(tableName, colNames, operations, colValues, " AND ");
}

SQLiteHelper::Reader SQLiteHelper::CreateTable(const std::string& tableName, const Strings& colNames, const Strings& colTypes) {
    RequireFirst(colNames, "colNames");
    // Each column needs a type string, though it may be empty, since SQLite accepts a column
    // without a type.
    RequireAsLong(colTypes, "colTypes", colNames, "colNames");
    std::string text = "CREATE TABLE " + tableName + "( ";
    for (size_t k = 0; k < colNames.size(); ++k) {
        if (k > 0) text += ", ";
        text += colNames[k] + " " + colTypes[k];
    }
    text += "  ) ";
    return Run(std::move(text));
}

SQLiteHelper::Reader SQLiteHelper::ReadTable(const std::string& tableName, const Strings& items, const Strings& colNames,
                                             const Strings& operations, const Strings& colValues) {
    RequireFirst(items, "items");
    RequireFirst(colNames, "colNames");
    RequireAsLong(operations, "operations", colNames, "colNames");
    RequireAsLong(colValues, "colValues", colNames, "colNames");
    // Spaces surround the operator here, unlike in the update and delete texts, so LIKE works as
    // given: "SELECT a, b FROM t WHERE id = 1 AND n LIKE 'x%' ".
    auto condition = [&](size_t k) { return colNames[k] + " " + operations[k] + " " + colValues[k]; };
    std::string text = "SELECT " + Join(items, ", ") + " FROM " + tableName + " WHERE " + condition(0);
    for (size_t k = 1; k < colNames.size(); ++k) text += " AND " + condition(k) + " ";
    return Run(std::move(text));
}

SQLiteHelper::Reader SQLiteHelper::ReadTableLastItem(const std::string& tableName, const Strings& items, const std::string& key) {
    RequireFirst(items, "items");
    // Sorting downwards and taking 1 row from offset 0 returns the row with the greatest key,
    // which need not be the one inserted last. An empty table gives a reader without rows.
    return Run("SELECT " + Join(items, ", ") + " FROM " + tableName + " ORDER BY " + key + " desc limit 0,1");
}

bool SQLiteHelper::TableExist(const std::string& tableName) {
    // The name is bound as a value, so it needs no quotes, and it is compared with exact case.
    // Views are not counted.
    auto reader = Run("SELECT count(*) FROM sqlite_master WHERE type='table' AND name=@tableName", {{"@tableName", tableName}});
    // count(*) without grouping returns exactly one row even when nothing matches, so the value
    // can be read without testing the result.
    reader->Read();
    return reader->GetInt32(0) > 0;
}

}  // namespace Script::Utility
