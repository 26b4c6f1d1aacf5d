/*
 * Runs a statement text by handing it, with its parameters, to SqliteDataReader::Execute, and
 * remembers the newest reader so that Cancel can reach it. ExecuteReader and ExecuteNonQuery both
 * go through ExecuteReaderInto.
 */
#include "storage/sqlite_command.hpp"

#include "engine/exceptions.hpp"
#include "storage/sqlite_connection.hpp"
#include "storage/sqlite_data_reader.hpp"

namespace storage {

SqliteCommand::SqliteCommand(std::shared_ptr<SqliteConnection> connection) : connection_(std::move(connection)) {
    if (!connection_) throw engine::ArgumentNullException("connection");
}

void SqliteCommand::AddParameter(std::string name, SqliteValue value) {
    parameters_.push_back({std::move(name), std::move(value)});
}

std::shared_ptr<SqliteDataReader> SqliteCommand::ExecuteReader() { return ExecuteReaderInto(nullptr); }

std::shared_ptr<SqliteDataReader> SqliteCommand::ExecuteReaderInto(std::shared_ptr<SqliteDataReader> spare) {
    auto reader = SqliteDataReader::Execute(connection_, commandText_, parameters_, std::move(spare), single_);
    // Held weakly, so the command does not keep a reader alive for its own sake.
    lastReader_ = reader;
    return reader;
}

int SqliteCommand::ExecuteNonQuery() {
    auto reader = ExecuteReader();
    // ExecuteReader stops at the first statement that returns columns, so the reader is closed
    // before the count is taken.
    reader->Close();
    return reader->RecordsAffected();
}

void SqliteCommand::Cancel() noexcept {
    if (auto reader = lastReader_.lock()) reader->Release();
}

}  // namespace storage
